#pragma once

#include <ecs/Layout.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <map>
#include <math/float2.h>
#include <string>

namespace ecs {

/// A layout that gives every child layout its whole size and places it at a position kept per child entity
/// name as a fraction of that size; a child without one stays where it is (its base position).
///
/// Its own size comes from its drawable and its "width" and "height" (100 per cent each unless set),
/// optionally keeping the drawable's aspect ratio; with a drawable of no natural size the derived side keeps
/// the size offered. With "wrapfirst" it takes the natural size of its first child instead.
///
/// Properties, each of which invalidates the layout when changed: "infinite" (bool, default false): the
/// children are measured against an unbounded offer; "positions" (std::map<std::string, math::float2>,
/// default empty); "fixaspect" (bool, default false): an "auto" side follows the other at the drawable's
/// aspect ratio; "wrapfirst" (bool, default false). Created by name as "ecs::CanvasLayout".
class CanvasLayout : public Layout {
    ZELMAR_PROPERTY_TABLE(ecs::Layout)
public:
    static inline const TypeIdentifier TYPE{"ecs::CanvasLayout"};

    using Positions = std::map<std::string, math::float2>;

    /// "width" and "height" 100 per cent.
    CanvasLayout();
    ~CanvasLayout() override;

    lang::Identifier type() const override { return TYPE; }

    bool infinite() const { return m_infinite.get(); }
    void setInfinite(bool infinite) { m_infinite.set(infinite); }
    const Positions& positions() const { return m_positions.get(); }
    void setPositions(const Positions& positions) { m_positions.set(positions); }
    bool fixAspect() const { return m_fixAspect.get(); }
    void setFixAspect(bool fixAspect) { m_fixAspect.set(fixAspect); }
    bool wrapFirst() const { return m_wrapFirst.get(); }
    void setWrapFirst(bool wrapFirst) { m_wrapFirst.set(wrapFirst); }

protected:
    /// The canvas's own size (or its first child's); the children are measured with it, or unbounded.
    math::float2 measureImpl(const math::float2& available, Node<Layout>& node) override;
    /// Arranges every child over the canvas's size at its position.
    math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) override;

private:
    /// The canvas's own size for `available`, from `size` (the size to start from, also the natural size
    /// when no drawable answers). `percentApplied`: `available` is already reduced by the percentages.
    math::float2 getSize(math::float2 size, const math::float2& available, bool percentApplied);

    lang::Property<bool> m_infinite;
    lang::Property<Positions> m_positions;
    lang::Property<bool> m_fixAspect;
    lang::Property<bool> m_wrapFirst;
};

} // namespace ecs
