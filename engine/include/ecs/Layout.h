#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/Node.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/PropertyType.h>
#include <math/float2.h>
#include <math/rect.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

/// The base of the layout components, which size and place the entities of a page.
///
/// Layouts form trees that follow the entity tree; ecs::LayoutSystem collects them and, once per frame,
/// measures and then arranges every tree from its root. Sizes and positions are in design units (see
/// ecs::LayoutSystem::scaling).
///
/// A layout joins "ecs::LayoutSystem" and "ecs::InputSystem" while attached. Property "scalemode"
/// (ecs::Layout::ScaleMode, default width): what its design units are scaled by.
///
/// So far it declares what the layout system relies on: a variant supplies the two steps measureImpl and
/// arrangeImpl, which measure and arrange hand straight to; the units conversion, the caches and the
/// placing of the entity join them in this class.
class Layout : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    /// What a layout's design units are scaled by: the viewport's width (the default) or its height.
    /// Property type "ecs::Layout::ScaleMode"; in JSON the strings "width" and "height".
    enum class ScaleMode : std::int32_t {
        WIDTH = 0,
        HEIGHT = 1,
    };

    static inline const TypeIdentifier TYPE{"ecs::Layout"};

    Layout();
    ~Layout() override;

    lang::Identifier type() const override { return TYPE; }

    ScaleMode scaleMode() const { return m_scaleMode.get(); }
    void setScaleMode(ScaleMode mode) { m_scaleMode.set(mode); }

    /// The size this layout wants when `available` is offered, for the subtree of `node` (whose component
    /// is this layout).
    math::float2 measure(const math::float2& available, Node<Layout>& node);
    /// Lays out the subtree of `node` in `rect`: the layout is placed at its position and given its size.
    /// @return the size taken.
    math::float2 arrange(const math::rect& rect, Node<Layout>& node);
    /// The position at which the layout was last arranged; (0, 0) before the first arrange.
    math::float2 basePosition() const { return m_basePosition; }
    /// Forgets what was measured here and in the layouts above: while joined to the layout system, the
    /// layout of the parent entity, if any, is invalidated in turn (ecs::LayoutSystem::invalidate).
    void invalidate();

protected:
    /// The desired size for `available`.
    virtual math::float2 measureImpl(const math::float2& available, Node<Layout>& node) = 0;
    /// Places the children within `size`. @return the size taken.
    virtual math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) = 0;

private:
    lang::Property<ScaleMode> m_scaleMode;
    math::float2 m_basePosition;
};

} // namespace ecs

template <>
struct lang::PropertyType<ecs::Layout::ScaleMode> {
    static const char* name() { return "ecs::Layout::ScaleMode"; }
};

template <>
struct util::JSONAccessors<ecs::Layout::ScaleMode> {
    /// "width" or "height"; any other value, of any JSON type, logs an error under the tag "Layout" and
    /// gives WIDTH. Never throws.
    static void get(const util::JSON& source, ecs::Layout::ScaleMode& value);
    /// "height" for HEIGHT, "width" for any other value.
    static void set(util::JSON& target, const ecs::Layout::ScaleMode& value);
};
