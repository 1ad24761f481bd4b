#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/StateMachine.h>
#include <editor/console/ComponentTypes.h>
#include <editor/console/Console.h>
#include <editor/console/ConsoleSystem.h>
#include <game/Sprite.h>
#include <lang/Log.h>
#include <lang/Ptr.h>

namespace console {
namespace {

constexpr const char* CONSOLE_SHEET = "editor/ANIMATION_TOOL_GUI.dat";
constexpr const char* CONSOLE_FONT = "editor/WINDOW_SMALL.dat";
constexpr const char* TAB_BLANKS = "    ";

/// Puts the console's frame driver into the host unless it is there, and has `console` join it unless it did
/// when it attached.
void joinConsoleSystem(Console& console) {
    if (!ecs::host::getSystem(ConsoleSystem::TYPE)) {
        const lang::Ptr<ConsoleSystem> system = new ConsoleSystem;
        ecs::host::addSystem(ConsoleSystem::TYPE, system.get());
    }
    const auto joined = console.systems().find(ConsoleSystem::TYPE);
    if (joined == console.systems().end() || !joined->second) {
        console.registerToSystem(ConsoleSystem::TYPE);
        console.attachSystems();
    }
}

} // namespace

Console* Console::findNearest(const ecs::Entity* entity) {
    for (; entity; entity = entity->parent()) {
        if (ecs::Component* console = entity->findComponent(TYPE)) {
            return static_cast<Console*>(console);
        }
    }
    return nullptr;
}

game::IFont* Console::findFont(const ecs::Entity* entity) {
    ecs::ResourceScope* scope = ecs::ResourceScope::findNearest(entity);
    return scope ? scope->getFont(FONT_ID) : nullptr;
}

Console::Console() {
    registerComponentTypes();
    m_lines.reserve(m_capacity);
    m_lines.emplace_back();
}

Console::~Console() = default;

std::size_t Console::currentSlot() const {
    return m_lines.size() < m_capacity ? m_lines.size() - 1 : m_lineCount % m_capacity;
}

unsigned long Console::feed(const std::string& text, unsigned long pos) {
    const std::size_t size = text.size();
    // Each line break starts a new line and so moves the target: a loop rather than a call per line, so that
    // a text of many lines cannot exhaust the stack.
    std::string* line = &m_lines[currentSlot()];
    std::size_t at = pos;
    while (at < size) {
        const std::size_t special = text.find_first_of("\t\n", at);
        const std::size_t end = special == std::string::npos ? size : special;
        line->append(text, at, end - at);
        if (end == size) {
            break;
        }
        at = end + 1;
        if (text[end] == '\t') {
            line->append(TAB_BLANKS);
            continue;
        }
        if (at < size && text[at] == '\n') {
            ++at; // two line breaks in a row start one line
        }
        feedLine(std::string());
        line = &m_lines[currentSlot()];
    }
    return size;
}

void Console::feedLine(const std::string& text) {
    ++m_lineCount;
    char prefix[24];
    const int length = std::snprintf(prefix, sizeof prefix, "[%5u] ", static_cast<unsigned>(m_lineCount));
    if (m_lines.size() < m_capacity) {
        std::string line;
        line.reserve(static_cast<std::size_t>(length) + text.size());
        line.append(prefix, static_cast<std::size_t>(length)).append(text);
        m_lines.push_back(std::move(line));
        return;
    }
    // Overwritten in place: the slot keeps its storage.
    std::string& slot = m_lines[m_lineCount % m_capacity];
    slot.assign(prefix, static_cast<std::size_t>(length));
    slot.append(text);
}

void Console::feedClear() {
    m_lines.clear();
    m_lines.emplace_back();
    m_lineCount = 0;
}

void Console::onAttach() {
    ecs::Entity* entity = getEntity();
    if (ecs::ResourceScope* scope = ecs::ResourceScope::findNearest(entity)) {
        scope->load<game::Sprite>(CONSOLE_SHEET);
        scope->createBitmapFont(CONSOLE_FONT);
    } else {
        lang::log::log("Console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No resource scope above entity \"%s\": the console's sheet and font are not loaded",
                       entity->name().c_str());
    }
    const lang::Ptr<ecs::StateMachine> machine = new ecs::StateMachine;
    entity->addComponent(machine.get());
    machine->addStateWithComponent("closed", "console::OpenConsoleButton");
    machine->addStateWithComponent("open", "console::View");
    feedClear();
    joinConsoleSystem(*this);
}

void Console::onDetach() {}

} // namespace console
