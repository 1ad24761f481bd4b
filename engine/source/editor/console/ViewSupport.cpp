/*
 * Small helpers shared by the console's views and buttons: placing entities, sizing windows,
 * making labels, cutting text to a width and handling a button click.
 */
#include "ViewSupport.h"

#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <ecs/StateMachine.h>
#include <ecs/ui/Label.h>
#include <editor/console/Console.h>
#include <game/Anchor.h>
#include <game/IFont.h>
#include <gr/Context.h>
#include <math/Transform.h>

namespace console::detail {

void placeAt(ecs::Entity* entity, float x, float y) {
    math::Transform transform;
    transform.setTranslation({x, y});
    entity->setTransform(transform);
}

float windowWidth() {
    const gr::Context* context = ecs::host::getContext();
    return context ? static_cast<float>(context->width()) / 2.0f : 0.0f;
}

lang::Ptr<ecs::Label> createConsoleLabel() {
    lang::Ptr<ecs::Label> label = new ecs::Label;
    label->setFontName(Console::FONT_ID);
    label->setAnchor(game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
    return label;
}

std::string fitWidth(game::IFont& font, const std::string& text, float width) {
    // The code points of the text: the font counts its ranges in them.
    int count = 0;
    for (const char byte : text) {
        // In UTF-8 each byte after the first of a code point has the form 10xxxxxx; counting the
        // other bytes counts code points.
        if ((static_cast<unsigned char>(byte) & 0xC0u) != 0x80u) {
            ++count;
        }
    }
    if (static_cast<float>(font.getStringWidth(text, 0, count)) <= width) {
        return text;
    }
    // The width grows with the count: find the largest count that fits.
    int fits = 0;
    // tooMany is a count known to be too wide, and the two close in until they are neighbours.
    // With 10 code points of which 6 fit, the tries are 5, 7 and 6. If not even one fits, fits
    // stays 0 and the result is empty.
    int tooMany = count;
    while (tooMany - fits > 1) {
        const int middle = fits + (tooMany - fits) / 2;
        if (static_cast<float>(font.getStringWidth(text, 0, middle)) <= width) {
            fits = middle;
        } else {
            tooMany = middle;
        }
    }
    std::size_t end = 0;
    // Turns the count back into a byte offset by stopping at the first byte of the code point
    // after the last that fits. For "aéb" with fits 2, end is 3, so the two bytes of "é" stay
    // together.
    for (int seen = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0u) != 0x80u && seen++ == fits) {
            break;
        }
    }
    return text.substr(0, end);
}

void pressStateButton(ecs::Entity* button, const std::string& state) {
    if (auto* sprite = static_cast<ecs::Sprite*>(button->findComponent(ecs::Sprite::TYPE))) {
        sprite->setSpriteName("PLAYBACK_MOUSEOVER_STOP");
    }
    // A button without a parent still changes its sprite but asks for no state.
    if (ecs::Entity* console = button->parent()) {
        console->call(ecs::StateMachine::SET_STATE, state);
    }
}

} // namespace console::detail
