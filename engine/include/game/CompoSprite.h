#pragma once

#include <game/Sprite.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <math/float2.h>
#include <string>
#include <vector>

namespace game {

/// A picture assembled from sprites, each placed with its own position, scale, flip and rotation.
///
/// Loaders build composites (SheetLoader::loadCompositeSet); after that they are only read. A drawer walks
/// getEntries() in order and draws each entry's sprite with the entry's transform: translate(position) ·
/// rotate(rotation) · scale(scale × flip) · translate(−pivot), in a y-down system.
///
/// Main thread only.
class CompoSprite : public lang::Object {
public:
    /// One item of a composite.
    class Entry : public lang::Object {
    public:
        Entry(const std::string& entryName, Sprite* entrySprite, const math::float2& entryPosition)
            : name(entryName), sprite(entrySprite), position(entryPosition) {}

        std::string name;               ///< the item's key in its composite
        lang::Ptr<Sprite> sprite;       ///< the sprite shown; held, so it outlives its sheet if need be
        math::float2 position;          ///< where the sprite's pivot lands
        math::float2 scale{1.0f, 1.0f}; ///< along x and y
        math::float2 flip{1.0f, 1.0f};  ///< −1 mirrors that axis
        float rotation = 0.0f;          ///< radians
        bool visible = true;            ///< invisible entries take no part in the bounds
    };

    using Entries = std::vector<lang::Ptr<Entry>>;
    using EntriesByName = std::map<std::string, lang::Ptr<Entry>>;

    CompoSprite() = default;
    ~CompoSprite() override;

    /// Appends an upright, unscaled entry named `name` showing `sprite` at (x, y), keeps it under its name
    /// (replacing an earlier entry there, which stays in getEntries()) and recomputes the bounds.
    Entry* addSprite(const std::string& name, float x, float y, Sprite* sprite);
    /// As above with the entry's whole transform. The entry's name is `spriteName`, or
    /// "<spriteName>#<itemName>" when `itemName` is not empty.
    Entry* addSprite(const std::string& spriteName, const std::string& itemName, Sprite* sprite,
                     const math::float2& position, const math::float2& scale, const math::float2& flip,
                     float rotation);

    /// Recomputes width, height and pivot from the visible entries: each sprite's corners go through its
    /// entry's transform and are truncated toward zero to integers. Without any visible entry all four are 0.
    void calculateBounds();

    /// Every entry in the order added: the drawing order.
    const Entries& getEntries() const { return m_entries; }
    /// The last entry added under `name`, or null.
    Entry* getEntry(const std::string& name) const;
    const EntriesByName& getEntriesByName() const { return m_entriesByName; }

    /// Size of the bounding box of the visible entries.
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /// The composite's origin inside that box, from its top-left corner.
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }

private:
    Entry* add(lang::Ptr<Entry> entry);

    Entries m_entries;
    EntriesByName m_entriesByName;
    int m_width = 0;
    int m_height = 0;
    int m_pivotX = 0;
    int m_pivotY = 0;
};

} // namespace game
