#pragma once

#include <string>

namespace game {

class Sprite;

/// Looks sprites up by name: what a registry of named resources offers to code that draws.
class SpriteProvider {
public:
    virtual ~SpriteProvider() = default;

    /// @return the sprite called `name`, or null when there is none.
    virtual Sprite* getSprite(const std::string& name) const = 0;
};

} // namespace game
