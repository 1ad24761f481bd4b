#pragma once

#include <ecs/Layout.h>
#include <ecs/TypeIdentifier.h>
#include <game/Anchor.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/optional.h>
#include <math/float2.h>

namespace ecs {

/// A layout that lays out like the plain layout, then moves its entity's origin to a pivot point and its
/// child back by the same amount: rotating or scaling the entity then turns it around that point while the
/// content stays where it was laid out. Its base position stays the top-left corner of its box.
///
/// Property "anchor" (game::Anchor?, default unset): the pivot as an anchor of the laid-out box (centre 1,
/// far edge 2, anything else the near edge); unset, the drawable on the entity reports its own pivot
/// (ecs::LayoutSystem::GET_LOCALPIVOT), (0, 0) when none answers. Changing it invalidates the layout. Only
/// the first child layout is laid out; with more, every arrange logs the WARNING "PivotLayout for \"%s\"
/// contains more than child; others than first child ignored." under the tag "PivotLayout". Created by
/// name as "ecs::PivotLayout".
class PivotLayout : public Layout {
    ZELMAR_PROPERTY_TABLE(ecs::Layout)
public:
    static inline const TypeIdentifier TYPE{"ecs::PivotLayout"};

    PivotLayout();
    ~PivotLayout() override;

    lang::Identifier type() const override { return TYPE; }

    const lang::optional<game::Anchor>& anchor() const { return m_anchor.get(); }
    void setAnchor(const lang::optional<game::Anchor>& anchor) { m_anchor.set(anchor); }

protected:
    /// The plain layout's arrangement, then the move to the pivot.
    math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) override;

private:
    lang::Property<lang::optional<game::Anchor>> m_anchor;
};

} // namespace ecs
