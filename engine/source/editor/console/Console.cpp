#include <editor/console/Console.h>

#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/StateMachine.h>
#include <editor/console/ComponentTypes.h>
#include <editor/console/ConsoleSystem.h>
#include <game/Sprite.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <stdexcept>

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

/// Writes the prefix of line `number` into `out`, as "[%5u] " formats it: the number right-aligned in five
/// columns, wider when it needs more. @return its length.
std::size_t formatLinePrefix(std::uint32_t number, char* out) {
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    std::size_t length = 0;
    out[length++] = '[';
    for (std::size_t pad = count; pad < 5; ++pad) {
        out[length++] = ' ';
    }
    while (count > 0) {
        out[length++] = digits[--count];
    }
    out[length++] = ']';
    out[length++] = ' ';
    return length;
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
    const char* const bytes = text.data();
    // Each line break starts a new line and so moves the target: a loop rather than a call per line, so that
    // a text of many lines cannot exhaust the stack.
    std::string* line = &m_lines[currentSlot()];
    std::size_t at = pos;
    while (at < size) {
        std::size_t end = at;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\t') {
            ++end;
        }
        line->append(bytes + at, end - at);
        if (end == size) {
            break;
        }
        at = end + 1;
        if (bytes[end] == '\t') {
            line->append(TAB_BLANKS);
            continue;
        }
        if (at < size && bytes[at] == '\n') {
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
    const std::size_t length = formatLinePrefix(m_lineCount, prefix);
    if (m_lines.size() < m_capacity) {
        std::string line;
        line.reserve(length + text.size());
        line.append(prefix, length).append(text);
        m_lines.push_back(std::move(line));
        return;
    }
    // Overwritten in place: the slot keeps its storage.
    std::string& slot = m_lines[m_lineCount % m_capacity];
    slot.assign(prefix, length);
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
        // A bundle without the console's files leaves it without art, not the scene without its console.
        try {
            scope->load<game::Sprite>(CONSOLE_SHEET);
            scope->createBitmapFont(CONSOLE_FONT);
        } catch (const std::exception& e) {
            lang::log::log("Console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Cannot load the console's sheet and font: %s", e.what());
        }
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
