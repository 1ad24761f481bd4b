/*
 * Shows an open console: a close button, a history window and the edit field below it. onAttach
 * builds these and updateLines fills the window with one label per row. On each update the console
 * component of the parent entity is read, and its newest lines are copied into the labels from the
 * bottom up. A click asks the parent entity for the state "closed".
 */
#include <editor/console/View.h>

#include "ViewSupport.h"

#include <algorithm>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <editor/console/Console.h>
#include <editor/console/Edit.h>
#include <editor/console/Panel.h>
#include <game/IFont.h>
#include <string>

namespace console {
namespace {

constexpr float HISTORY_HEIGHT = 200.0f;

} // namespace

View::View() {
    registerHandler(ecs::Clickable::CLICK, {this, &View::onCloseConsole});
}

View::~View() = default;

void View::onAttach() {
    ecs::Entity* entity = getEntity();
    const lang::Ptr<ecs::Sprite> sprite = new ecs::Sprite;
    sprite->setSpriteName("PLAYBACK_SELECTED_STOP");
    entity->addComponent(sprite.get());
    entity->addComponent(new ecs::Layer(lang::Identifier("editor")));
    detail::placeAt(entity, 20.0f, 20.0f);
    entity->addComponent(new ecs::Clickable);

    m_contentArea =
        createPanel(entity, {10.0f, 10.0f, detail::windowWidth(), HISTORY_HEIGHT}, "WINDOW_MOUSEOVER");

    const lang::Ptr<ecs::Entity> edit = new ecs::Entity("edit");
    detail::placeAt(edit.get(), 0.0f, HISTORY_HEIGHT);
    edit->addComponent(new Edit);
    entity->addChild(edit.get());

    // Needs the content area from createPanel, whose height decides the number of rows.
    updateLines(m_contentArea);
}

void View::onDetach() {}

void View::onUpdate(float /*dt*/) {
    ecs::Entity* parent = getEntity()->parent();
    if (ecs::Component* console = parent ? parent->findComponent(Console::TYPE) : nullptr) {
        update(static_cast<Console*>(console));
    }
}

void View::update(Console* console) {
    game::IFont* font = Console::findFont(getEntity());
    const std::vector<std::string>& lines = console->lines();
    const std::int64_t slots = static_cast<std::int64_t>(lines.size());
    // One slot holds the line still being written, so at most slots - 1 are shown. With no slots
    // this is -1 and the loop, with its division by slots, does not run.
    const std::int64_t shown =
        std::min<std::int64_t>(slots - 1, static_cast<std::int64_t>(m_historyLabels.size()));
    for (std::int64_t row = 0; row < shown; ++row) {
        // The newest complete line is the one before the current line; older ones go up the rows.
        const std::int64_t slot =
            ((static_cast<std::int64_t>(console->lineCount()) - 1 - row) % slots + slots) % slots;
        const std::string& line = lines[static_cast<std::size_t>(slot)];
        m_historyLabels[static_cast<std::size_t>(row)]->setText(
            font ? detail::fitWidth(*font, font->filter(line), m_rowWidth) : line);
    }
}

void View::updateLines(const gui::Area& area) {
    ecs::Entity* entity = getEntity();
    // Replaces the rows of an earlier call, so calling this again does not stack a second set on
    // top.
    if (ecs::Entity* old = entity->findEntityByName("lines")) {
        old->detachFromParent();
    }
    const lang::Ptr<ecs::Entity> rows = new ecs::Entity("lines");
    entity->addChild(rows.get());
    // Cleared before the early return below, so update never writes to labels of the removed rows.
    m_historyLabels.clear();
    m_rowWidth = area.width;

    game::IFont* font = Console::findFont(entity);
    const float height = font ? static_cast<float>(font->getHeight()) : 0.0f;
    if (height <= 0.0f) {
        return; // no line height to stack rows by
    }
    // Rows are stacked upwards from the bottom edge and only whole rows are made. An area at y 7
    // of height 100 with a line height of 30 gets rows at 77, 47 and 17. The first label pushed is
    // the lowest row, which update gives the newest line.
    float y = area.y + area.height;
    for (float room = area.height; room >= height; room -= height) {
        y -= height;
        const lang::Ptr<ecs::Label> label = detail::createConsoleLabel();
        const lang::Ptr<ecs::Entity> row = new ecs::Entity("line");
        row->addComponent(label.get());
        row->addComponent(new ecs::Layer(lang::Identifier("editor")));
        detail::placeAt(row.get(), area.x, y);
        rows->addChild(row.get());
        m_historyLabels.push_back(label);
    }
}

void View::onCloseConsole() {
    detail::pressStateButton(getEntity(), "closed");
}

} // namespace console
