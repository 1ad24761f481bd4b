#pragma once

#include <ecs/Layout.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/float2.h>

namespace ecs {

/// A layout that surrounds its child with fixed margins and either leaves the child at its natural size
/// or, "greedy", stretches it over the space inside the margins. Only the first child layout is laid out.
///
/// Properties: "top", "left", "bottom", "right" (int, default 0): the margins in design units; "greedy"
/// (bool, default false). Changing any of them invalidates the layout. Created by name as
/// "ecs::PaddingLayout".
class PaddingLayout : public Layout {
    ZELMAR_PROPERTY_TABLE(ecs::Layout)
public:
    static inline const TypeIdentifier TYPE{"ecs::PaddingLayout"};

    PaddingLayout();
    ~PaddingLayout() override;

    lang::Identifier type() const override { return TYPE; }

    int top() const { return m_top.get(); }
    void setTop(int margin) { m_top.set(margin); }
    int left() const { return m_left.get(); }
    void setLeft(int margin) { m_left.set(margin); }
    int bottom() const { return m_bottom.get(); }
    void setBottom(int margin) { m_bottom.set(margin); }
    int right() const { return m_right.get(); }
    void setRight(int margin) { m_right.set(margin); }
    bool greedy() const { return m_greedy.get(); }
    void setGreedy(bool greedy) { m_greedy.set(greedy); }

protected:
    /// The margins plus the child's size: offered nothing, or the space inside the margins when greedy.
    math::float2 measureImpl(const math::float2& available, Node<Layout>& node) override;
    /// Arranges the child inside the margins. @return the margins plus the size the child took.
    math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) override;

private:
    /// (left + right, top + bottom).
    math::float2 padding() const;

    lang::Property<int> m_top;
    lang::Property<int> m_left;
    lang::Property<int> m_bottom;
    lang::Property<int> m_right;
    lang::Property<bool> m_greedy;
};

} // namespace ecs
