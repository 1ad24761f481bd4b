#pragma once

#include <array>
#include <ecs/Layout.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/float2.h>
#include <vector>

namespace ecs {

/// A layout that lines its child layouts up one after another, top to bottom or left to right, and shares
/// the space along that axis between them: each child gets its smallest size plus the same fraction of its
/// room to grow. Across the axis every child gets the stack's size.
///
/// A child that takes all the space it is offered along the axis (a greedy child: its size for an
/// unbounded offer is unbounded) has no place in a stack: it logs the ERROR "Nesting greedy elements within
/// a stack layout is illegal: \"%s\" is laid out at its smallest size." under the tag "StackLayout" with
/// the child's entity name, and is laid out as if it could not grow.
///
/// Property "vertical" (bool, default true): top to bottom, else left to right; changing it invalidates the
/// layout. Created by name as "ecs::StackLayout".
class StackLayout : public Layout {
    ZELMAR_PROPERTY_TABLE(ecs::Layout)
public:
    static inline const TypeIdentifier TYPE{"ecs::StackLayout"};

    /// One child along the stack axis: its smallest size and how much it can grow beyond it.
    struct measurement {
        float minimum = 0.0f;
        float extra = 0.0f;
    };

    StackLayout();
    ~StackLayout() override;

    lang::Identifier type() const override { return TYPE; }

    bool vertical() const { return m_vertical.get(); }
    void setVertical(bool vertical) { m_vertical.set(vertical); }

protected:
    /// The children's sizes when unbounded along the axis: summed along it, the largest across it.
    math::float2 measureImpl(const math::float2& available, Node<Layout>& node) override;
    /// The children placed one after another. @return `size` kept between the smallest and the largest
    /// total.
    math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) override;

private:
    /// What measureImpl found, for arrangeImpl.
    struct Totals {
        math::float2 minimum;
        math::float2 maximum;
        std::vector<measurement> children;
    };

    lang::Property<bool> m_vertical;
    /// Per measure cache entry.
    std::array<Totals, MEASURE_CACHE_SIZE> m_totals;
};

} // namespace ecs
