/*
 * Builds one slice of a panel: an entity below the panel that carries a quad for the given sheet
 * sprite and the editor layer. Null sheet sprites are looked for by createPanel, after all slices
 * are built.
 */
#include <editor/console/Element.h>

#include "SliceSprite.h"

#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <game/Anchor.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>

namespace console {

Element::Element(ecs::Entity* panel, const std::string& name, game::Sprite* sheetSpriteOfSlice)
    : sheetSprite(sheetSpriteOfSlice), entity(nullptr), sprite(nullptr) {
    const lang::Ptr<ecs::Entity> slice = new ecs::Entity(name);
    const lang::Ptr<detail::SliceSprite> quad = new detail::SliceSprite;
    quad->setAnchor(game::Anchor(5, 4));
    quad->setSprite(sheetSpriteOfSlice);
    slice->addComponent(quad.get());
    slice->addComponent(new ecs::Layer(lang::Identifier("editor")));
    panel->addChild(slice.get());
    // Plain pointers: they are usable as long as the panel keeps the slice entity.
    entity = slice.get();
    sprite = quad.get();
}

} // namespace console
