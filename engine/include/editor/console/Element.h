#pragma once

#include <string>

namespace ecs {
class Entity;
class Sprite;
} // namespace ecs

namespace game {
class Sprite;
}

namespace console {

/// One slice of a panel while console::createPanel builds it: an entity named after the slice, holding an
/// ecs::Sprite of the sheet's sprite and an ecs::Layer "editor", added as the last child of the panel.
///
/// The sprite's anchor (vertical 5, horizontal 4) derives no corners of its own, so the quad drawn is exactly
/// the corners the panel sets. The panel owns the entity, the entity its sprite; the element only points at
/// them.
class Element {
public:
    Element(ecs::Entity* panel, const std::string& name, game::Sprite* sprite);

    game::Sprite* sheetSprite;
    ecs::Entity* entity;
    ecs::Sprite* sprite;
};

} // namespace console
