/*
 * Lines children up one after another along a vertical or horizontal axis. Measuring asks each
 * child for its smallest size and for its size without a bound along the axis, and records the
 * results in m_totals under the current measure slot. Arranging reads that record, so it depends
 * on an earlier measure in the same slot, and places the granted length between the two extremes.
 * Lengths add up along the axis, while across it the largest child counts.
 */
#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/layout/StackLayout.h>
#include <lang/Log.h>

namespace ecs {
namespace {

/// The component of `v` along the stack axis, or across it.
float& stackAlong(math::float2& v, bool vertical) {
    return vertical ? v.y : v.x;
}
float& stackAcross(math::float2& v, bool vertical) {
    return vertical ? v.x : v.y;
}

} // namespace

StackLayout::StackLayout() {
    registerProperty("vertical", m_vertical, true,
                     lang::Property<bool>::Handler(this, &StackLayout::invalidateOnChange<bool>));
}

StackLayout::~StackLayout() = default;

math::float2 StackLayout::measureImpl(const math::float2& available, Node<Layout>& node) {
    const bool vertical = m_vertical.get();
    Totals& totals = m_totals[measureSlot()];
    totals.minimum = math::float2();
    totals.maximum = math::float2();
    // Entries are matched to children by index when arranging, so leftovers from an earlier pass
    // would shift the pairing.
    totals.children.clear();

    // Only the stacking axis loses its bound; across it the children still see the real limit.
    math::float2 unbounded = available;
    stackAlong(unbounded, vertical) = LAYOUT_INFINITY;
    for (Node<Layout>* child : node.children) {
        math::float2 lo = child->component->measure(LAYOUT_MIN, *child);
        math::float2 hi = child->component->measure(unbounded, *child);
        // An infinite length would spoil the sums and the share, so the child counts with its
        // minimum and gets an extra of 0.
        if (stackAlong(hi, vertical) == LAYOUT_INFINITY) {
            const Entity* entity = child->entity();
            lang::log::log("StackLayout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Nesting greedy elements within a stack layout is illegal: \"%s\" is laid out at "
                           "its smallest size.",
                           entity ? entity->name().c_str() : "");
            stackAlong(hi, vertical) = stackAlong(lo, vertical);
        }
        stackAcross(totals.maximum, vertical) =
            std::max(stackAcross(totals.maximum, vertical), stackAcross(hi, vertical));
        stackAlong(totals.maximum, vertical) += stackAlong(hi, vertical);
        stackAcross(totals.minimum, vertical) =
            std::max(stackAcross(totals.minimum, vertical), stackAcross(lo, vertical));
        stackAlong(totals.minimum, vertical) += stackAlong(lo, vertical);
        totals.children.push_back(
            {stackAlong(lo, vertical), stackAlong(hi, vertical) - stackAlong(lo, vertical)});
    }
    return totals.maximum;
}

math::float2 StackLayout::arrangeImpl(const math::float2& size, Node<Layout>& node) {
    const bool vertical = m_vertical.get();
    Totals& totals = m_totals[measureSlot()];
    math::float2 result;
    // A size below the minimum is raised to it, so the result can be larger than what was granted.
    result.x = size.x < totals.minimum.x ? totals.minimum.x : std::min(size.x, totals.maximum.x);
    result.y = size.y < totals.minimum.y ? totals.minimum.y : std::min(size.y, totals.maximum.y);

    // The share tells how far the granted length lies between the extremes. Children of 20 to 50
    // and 30 to 80 total 50 to 130; at 90 the share is 40 / 80 = 0.5 and the lengths are 35 and
    // 55. Equal extremes give 0, which avoids a division by zero.
    const float lowest = stackAlong(totals.minimum, vertical);
    const float highest = stackAlong(totals.maximum, vertical);
    const float share =
        highest == lowest ? 0.0f : (stackAlong(result, vertical) - lowest) / (highest - lowest);
    float position = 0.0f;
    // Children that joined since the last measure have no measurement and wait for the next pass.
    const std::size_t count = std::min(node.children.size(), totals.children.size());
    for (std::size_t i = 0; i < count; ++i) {
        const measurement& m = totals.children[i];
        const float length = m.minimum + share * m.extra;
        const math::rect rect = vertical ? math::rect(0.0f, position, result.x, length)
                                         : math::rect(position, 0.0f, length, result.y);
        node.children[i]->component->arrange(rect, *node.children[i]);
        position += length;
    }
    return result;
}

} // namespace ecs
