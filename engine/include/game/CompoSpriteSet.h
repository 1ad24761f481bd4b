#pragma once

#include <game/CompoSprite.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace game {

/// Composite sprites by name, as a loader read them from one file.
///
/// Main thread only.
class CompoSpriteSet : public lang::Object {
public:
    using CompoSprites = std::map<std::string, lang::Ptr<CompoSprite>>;

    CompoSpriteSet() = default;
    ~CompoSpriteSet() override;

    /// Keeps `compo` under `name`, replacing (and releasing) one kept there before.
    void add(const std::string& name, CompoSprite* compo);
    /// The composite under `name`, or null.
    CompoSprite* get(const std::string& name) const;
    /// Every composite, by name in byte order.
    const CompoSprites& getCompoSprites() const { return m_compoSprites; }

private:
    CompoSprites m_compoSprites;
};

} // namespace game
