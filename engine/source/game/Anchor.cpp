#include <cstdint>
#include <game/Anchor.h>
#include <utility>

namespace game {
namespace {

/// a - b with the wrap-around of 32-bit integers.
int minus(int a, int b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

/// How far both edges of one axis move for `anchor`; the horizontal values equal the vertical ones
/// (HCENTER is VCENTER, RIGHT is BOTTOM).
int offsetFor(int anchor, int size, int pivot) {
    switch (anchor) {
    case Anchor::VCENTER:
        return size >> 1;
    case Anchor::BOTTOM:
        return size;
    case Anchor::PIVOT:
        return pivot;
    default:
        return 0;
    }
}

} // namespace

gr::Rect Anchor::offsetRect(const gr::Rect& rect, int pivotX, int pivotY) const {
    // The baseline is the pivot line; it has no horizontal counterpart.
    const int dy = offsetFor(vertical == BASELINE ? PIVOT : vertical, rect.height(), pivotY);
    const int dx = offsetFor(horizontal, rect.width(), pivotX);
    return {minus(rect.left, dx), minus(rect.top, dy), minus(rect.right, dx), minus(rect.bottom, dy)};
}

} // namespace game

void util::JSONAccessors<game::Anchor>::get(const util::JSON& source, game::Anchor& value) {
    value.vertical = source.getInt("VAnchor");
    value.horizontal = source.getInt("HAnchor");
}

void util::JSONAccessors<game::Anchor>::set(util::JSON& target, const game::Anchor& value) {
    util::JSON::Members members;
    members["VAnchor"] = value.vertical;
    members["HAnchor"] = value.horizontal;
    target = std::move(members);
}
