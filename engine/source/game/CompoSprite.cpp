/*
 * Builds composite sprites from placed, scaled and rotated sprites, and keeps them by name in a
 * set. Entries live in a list, with a second index by name for lookup. Adding an entry recomputes
 * the box around the visible ones, which becomes the composite's own width, height and pivot.
 * Those bounds are stored, so a later change to an entry reaches them only when calculateBounds()
 * runs again.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <utility>

namespace game {
namespace {

/// Truncates toward zero; values beyond ±1e9 (and NaN, as 0) are held there so that the box arithmetic
/// cannot overflow on a wild scale or position from a file.
int truncated(float value) {
    constexpr float limit = 1.0e9f;
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int>(std::max(-limit, std::min(limit, value)));
}

} // namespace

CompoSprite::~CompoSprite() = default;

CompoSprite::Entry* CompoSprite::addSprite(const std::string& name, float x, float y, Sprite* sprite) {
    return add(new Entry(name, sprite, math::float2{x, y}));
}

CompoSprite::Entry* CompoSprite::addSprite(const std::string& spriteName, const std::string& itemName,
                                           Sprite* sprite, const math::float2& position,
                                           const math::float2& scale, const math::float2& flip,
                                           float rotation) {
    lang::Ptr<Entry> entry =
        new Entry(itemName.empty() ? spriteName : spriteName + "#" + itemName, sprite, position);
    entry->scale = scale;
    entry->flip = flip;
    entry->rotation = rotation;
    // Scale, flip and rotation must be set by now, since add() computes the bounds from them.
    return add(std::move(entry));
}

CompoSprite::Entry* CompoSprite::add(lang::Ptr<Entry> entry) {
    m_entries.push_back(entry);
    // With a repeated name, getEntry() finds the newest entry, while the earlier one stays in
    // m_entries and still counts towards the bounds.
    m_entriesByName[entry->name] = entry;
    calculateBounds();
    return entry.get();
}

CompoSprite::Entry* CompoSprite::getEntry(const std::string& name) const {
    const auto found = m_entriesByName.find(name);
    return found == m_entriesByName.end() ? nullptr : found->second.get();
}

void CompoSprite::calculateBounds() {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    bool any = false;
    for (const lang::Ptr<Entry>& entry : m_entries) {
        if (!entry->visible || !entry->sprite) {
            continue;
        }
        any = true;
        const Sprite& sprite = *entry->sprite;
        const float w = static_cast<float>(sprite.getWidth());
        const float h = static_cast<float>(sprite.getHeight());
        const float px = static_cast<float>(sprite.getPivotX());
        const float py = static_cast<float>(sprite.getPivotY());
        const float sx = entry->scale.x * entry->flip.x;
        const float sy = entry->scale.y * entry->flip.y;
        const float c = std::cos(entry->rotation);
        const float s = std::sin(entry->rotation);
        const math::float2 corners[] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
        for (const math::float2& corner : corners) {
            // Taking the pivot off first makes it the fixed point of scale, flip and rotation, so
            // that it lands exactly on the entry's position.
            const float lx = (corner.x - px) * sx;
            const float ly = (corner.y - py) * sy;
            const int x = truncated(lx * c - ly * s + entry->position.x);
            const int y = truncated(lx * s + ly * c + entry->position.y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Without a visible sprite the limits still hold their INT_MAX and INT_MIN starting values,
    // whose difference would overflow.
    if (!any) {
        m_width = m_height = m_pivotX = m_pivotY = 0;
        return;
    }
    m_width = maxX - minX;
    m_height = maxY - minY;
    // A 10 x 20 sprite with pivot (5, 20), placed unscaled at the origin, spans x -5 to 5 and y
    // -20 to 0: size 10 x 20, pivot (5, 20).
    m_pivotX = -minX;
    m_pivotY = -minY;
}

CompoSpriteSet::~CompoSpriteSet() = default;

void CompoSpriteSet::add(const std::string& name, CompoSprite* compo) {
    m_compoSprites[name] = compo;
}

CompoSprite* CompoSpriteSet::get(const std::string& name) const {
    const auto found = m_compoSprites.find(name);
    return found == m_compoSprites.end() ? nullptr : found->second.get();
}

} // namespace game
