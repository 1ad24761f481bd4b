/*
 * Gives every child a rectangle as large as the canvas itself, placed by a named position or by
 * the child's own base position. The canvas gets its size from its box dimensions through getSize,
 * which can ask the entity for a natural size and keep its aspect ratio, or, with wrapfirst, from
 * the first child. Measuring works out a size and offers it to the children; arranging starts
 * again from the size granted and uses no stored result.
 */
#include <ecs/Entity.h>
#include <ecs/LayoutSystem.h>
#include <ecs/layout/CanvasLayout.h>

namespace ecs {
namespace {

/// `length` × `numerator` / `denominator`, or `fallback` when that has no meaning (a zero side).
float canvasRatio(float length, float numerator, float denominator, float fallback) {
    return denominator != 0.0f ? length * numerator / denominator : fallback;
}

} // namespace

CanvasLayout::CanvasLayout() {
    const auto flag = lang::Property<bool>::Handler(this, &CanvasLayout::invalidateOnChange<bool>);
    registerProperty("infinite", m_infinite, false, flag);
    registerProperty("positions", m_positions, Positions(),
                     lang::Property<Positions>::Handler(this, &CanvasLayout::invalidateOnChange<Positions>));
    registerProperty("fixaspect", m_fixAspect, false, flag);
    registerProperty("wrapfirst", m_wrapFirst, false, flag);
    const BoxDimension whole(100, BoxDimension::Mode::PERCENTAGE);
    setWidth(whole);
    setHeight(whole);
}

CanvasLayout::~CanvasLayout() = default;

math::float2 CanvasLayout::getSize(math::float2 size, const math::float2& available, bool percentApplied) {
    using Mode = BoxDimension::Mode;
    const bool autoWidth = width().mode == Mode::AUTO;
    const bool autoHeight = height().mode == Mode::AUTO;
    const bool fixAspect = m_fixAspect.get();

    // Starts as the incoming size, which therefore stands in when there is no entity to answer the
    // call.
    math::float2 natural = size;
    if (autoWidth || autoHeight) {
        bool measured = false;
        if (Entity* entity = getEntity()) {
            entity->call(LayoutSystem::LAYOUT_MEASURE, natural, scaling(), measured);
        }
        if (autoWidth) {
            size.x = natural.x;
        }
        if (autoHeight) {
            size.y = natural.y;
        }
    }
    const math::float2 fixed = fixedSize(size, available, percentApplied);
    if (!(fixAspect && autoWidth)) {
        size.x = fixed.x;
    }
    // A side derived from the ratio has to be computed after the side it depends on. With a
    // natural size of 200 by 100, a fixed width of 300 and an automatic height, the height becomes
    // 100 * 300 / 200 = 150. With both sides automatic and neither of them zero, the natural size
    // comes out again.
    if (autoHeight && fixAspect) {
        size.y = canvasRatio(natural.y, size.x, natural.x, available.y);
        if (autoWidth) {
            size.x = canvasRatio(natural.x, size.y, natural.y, available.x);
        }
    } else {
        size.y = fixed.y;
        if (fixAspect && autoWidth) {
            size.x = canvasRatio(natural.x, size.y, natural.y, available.x);
        }
    }
    return size;
}

math::float2 CanvasLayout::measureImpl(const math::float2& available, Node<Layout>& node) {
    const bool wrapFirst = m_wrapFirst.get();
    math::float2 result = wrapFirst ? LAYOUT_MIN : getSize(LAYOUT_MIN, available, true);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node<Layout>& child = *node.children[i];
        // The first child is measured with the smallest offer, and its answer becomes the offer
        // for the children after it unless "infinite" is set.
        if (i == 0 && wrapFirst) {
            result = child.component->measure(result, child);
        } else {
            child.component->measure(m_infinite.get() ? LAYOUT_MAX : result, child);
        }
    }
    return result;
}

math::float2 CanvasLayout::arrangeImpl(const math::float2& size, Node<Layout>& node) {
    const math::float2 result = m_wrapFirst.get() ? size : getSize(size, size, false);
    const Positions& positions = m_positions.get();
    for (Node<Layout>* child : node.children) {
        const Entity* entity = child->entity();
        const auto found = entity ? positions.find(entity->name()) : positions.end();
        // Named positions are fractions of the canvas: (0.5, 0.25) on 400 by 200 puts the child at
        // (200, 50).
        const math::float2 at = found != positions.end()
                                    ? math::float2(found->second.x * result.x, found->second.y * result.y)
                                    : child->component->basePosition();
        child->component->arrange(math::rect(at.x, at.y, result.x, result.y), *child);
    }
    return result;
}

} // namespace ecs
