/*
 * Surrounds its first child with a margin on each of the four sides. Its size is the sum of the
 * margins plus whatever the child answers, or the margins alone when there is no child. With
 * "greedy" set, the child is offered the space left between the margins; otherwise it is offered
 * the smallest size, in measuring and arranging alike, and its own answer decides.
 */
#include <ecs/layout/PaddingLayout.h>

namespace ecs {

PaddingLayout::PaddingLayout() {
    const auto margin = lang::Property<int>::Handler(this, &PaddingLayout::invalidateOnChange<int>);
    registerProperty("top", m_top, 0, margin);
    registerProperty("left", m_left, 0, margin);
    registerProperty("bottom", m_bottom, 0, margin);
    registerProperty("right", m_right, 0, margin);
    registerProperty("greedy", m_greedy, false,
                     lang::Property<bool>::Handler(this, &PaddingLayout::invalidateOnChange<bool>));
}

PaddingLayout::~PaddingLayout() = default;

math::float2 PaddingLayout::padding() const {
    // Each margin is converted before the addition, so two large ints can't overflow.
    return math::float2(static_cast<float>(m_left.get()) + static_cast<float>(m_right.get()),
                        static_cast<float>(m_top.get()) + static_cast<float>(m_bottom.get()));
}

math::float2 PaddingLayout::measureImpl(const math::float2& available, Node<Layout>& node) {
    const math::float2 pad = padding();
    if (node.children.empty()) {
        return pad;
    }
    const math::float2 offer = m_greedy.get() ? available - pad : LAYOUT_MIN;
    Node<Layout>& child = *node.children.front();
    return pad + child.component->measure(offer, child);
}

math::float2 PaddingLayout::arrangeImpl(const math::float2& size, Node<Layout>& node) {
    const math::float2 pad = padding();
    if (node.children.empty()) {
        return pad;
    }
    // With "greedy", a size of 200 by 100 and margins of 10 left, 20 right, 5 top and 5 bottom,
    // the child gets 170 by 90 at (10, 5).
    const math::float2 inner = m_greedy.get() ? size - pad : LAYOUT_MIN;
    Node<Layout>& child = *node.children.front();
    const math::rect rect(static_cast<float>(m_left.get()), static_cast<float>(m_top.get()), inner.x,
                          inner.y);
    return pad + child.component->arrange(rect, child);
}

} // namespace ecs
