#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ecs/BoxDimension.h>
#include <ecs/Component.h>
#include <ecs/InputSystem.h>
#include <ecs/Node.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/PropertyType.h>
#include <lang/Ptr.h>
#include <limits>
#include <math/OBB2D.h>
#include <math/float2.h>
#include <math/rect.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

class Entity;
class LayoutSystem;

/// The base of the layout components, which size and place the entities of a page, and itself the plain
/// layout: it sizes its entity from the drawable on the same entity (ecs::LayoutSystem::LAYOUT_MEASURE) or,
/// failing that, from its first child layout, and lays that child out at its own origin.
///
/// Layouts form trees that follow the entity tree; ecs::LayoutSystem collects them and, once per frame,
/// measures and then arranges every tree from its root. Sizes and positions are in design units (see
/// ecs::LayoutSystem::scaling); entity translations are screen pixels. A variant replaces only the two
/// steps measureImpl and arrangeImpl; the unit conversion, the caches and the placing of the entity are
/// common to all.
///
/// Caches. measure keeps, per offer, the size it found (a few entries, the least recently used one making
/// room); arrange does nothing when the rectangle and the scaling are those of last time. invalidate forgets
/// both here and in every layout above, through entities without a layout, up to the root, so that a frame
/// in which nothing changed costs a root one lookup and one comparison. A variant that keeps results of
/// measureImpl for arrangeImpl keeps them per cache entry (measureSlot), so that arrange always works with
/// the measurement of the latest measure, whether it ran measureImpl or hit the cache.
///
/// Debug frame. Released keys switch a coloured nine-slice border over the layout's rectangle on the layer
/// "debug" (the layout system checks the keys once per frame and calls toggleDebug on every layout): key
/// code DEBUG_KEY_LABELLED shows it with the entity's name in its top-left corner, DEBUG_KEY without; the
/// same keys hide it again. The frame is a child entity "debugFrame" (tagged "debugframe") with an
/// ecs::StretchBox of the sprites "DEBUG_BORDER_0" to "_8" in a random light colour, and, labelled, a child
/// "dbgLabel" with an ecs::Label in the font "FONT_SPACE_BASIC". It is not scaled with the layout's entity,
/// and follows the layout's rectangle at every arrange.
///
/// Properties: "debugframe" (bool, default false, stored only); "width" and "height" (ecs::BoxDimension,
/// default auto): a fixed size or a percentage of the space offered; "scalemode" (ecs::Layout::ScaleMode,
/// default width): what the design units are scaled by. Changing "width", "height" or "scalemode"
/// invalidates the layout. Joins "ecs::LayoutSystem" while attached; created by name as "ecs::Layout".
///
/// ```
/// lang::Ptr<ecs::Layout> box = new ecs::Layout;
/// box->setWidth(ecs::BoxDimension(120, ecs::BoxDimension::Mode::NUMBER));
/// entity->addComponent(box.get());
/// ```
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

    /// An unbounded length: the largest finite float.
    static constexpr float LAYOUT_INFINITY = std::numeric_limits<float>::max();
    /// The offer that asks for the smallest size: (0, 0).
    static constexpr math::float2 LAYOUT_MIN{0.0f, 0.0f};
    /// The offer that asks for the unbounded size.
    static constexpr math::float2 LAYOUT_MAX{LAYOUT_INFINITY, LAYOUT_INFINITY};
    /// The released key code that shows or hides the debug frame with the entity's name.
    static constexpr int DEBUG_KEY_LABELLED = 24;
    /// The released key code that shows or hides the debug frame without a name.
    static constexpr int DEBUG_KEY = 26;
    /// How many offers measure remembers between invalidations.
    static constexpr std::size_t MEASURE_CACHE_SIZE = 4;

    Layout();
    ~Layout() override;

    lang::Identifier type() const override { return TYPE; }

    /// Remembers the host's ecs::LayoutSystem and invalidates the layout; without one, logs the ERROR "No
    /// LayoutSystem present!" under the tag "Layout" (the layout then only clears its own caches).
    void onAttach() override;
    /// Forgets the layout system and stops hearing of the debug frame's attach (see toggleDebug); a
    /// frame still shown is heard of again when the layout attaches again.
    void onDetach() override;

    /// Shows the debug frame (with the entity's name when `withLabel`), or hides the one shown whatever
    /// `withLabel` says. The frame takes its place at the next layout pass after it attached.
    void toggleDebug(bool withLabel);
    /// The debug frame's entity while one is shown, else null.
    Entity* debugFrameEntity() const { return m_debugFrameEntity.get(); }

    bool debugFrame() const { return m_debugFrame.get(); }
    void setDebugFrame(bool on) { m_debugFrame.set(on); }
    const BoxDimension& width() const { return m_width.get(); }
    void setWidth(const BoxDimension& width) { m_width.set(width); }
    const BoxDimension& height() const { return m_height.get(); }
    void setHeight(const BoxDimension& height) { m_height.set(height); }
    ScaleMode scaleMode() const { return m_scaleMode.get(); }
    void setScaleMode(ScaleMode mode) { m_scaleMode.set(mode); }

    /// The size this layout wants when `available` is offered, for the subtree of `node` (whose component
    /// is this layout), both in the parent layout's design units (the layout's own for a root). A
    /// percentage "width" or "height" reduces the offer before measureImpl sees it.
    math::float2 measure(const math::float2& available, Node<Layout>& node);
    /// Lays out the subtree of `node` in `rect` (parent's units): the entity is placed at rect's position
    /// and the subtree laid out within its size. Nothing happens, not even the drawables' LAYOUT_ARRANGE,
    /// when rect and the scaling equal those of the last arrange since the last invalidate.
    /// @return the size taken, in the parent's units.
    math::float2 arrange(const math::rect& rect, Node<Layout>& node);
    /// Forgets what was measured and arranged here and in every layout above, through entities without a
    /// layout, up to the root; the next pass lays that chain out again.
    void invalidate();

    /// The position the layout was last placed at, in its own design units; it follows later moves of
    /// the entity (an animation of a root moves where the root is laid out).
    math::float2 basePosition() const;
    /// `p` in screen pixels: divided by the layout's scaling.
    math::float2 screenFromDesign(const math::float2& p) const;
    /// The size the last arrangeImpl took, in own design units.
    const math::float2& arrangedSize() const { return m_arrangedSize; }

    /// Asks for the memory that measure and arrange read of this layout to be brought near: the start of
    /// the object (virtual table, entity), the pass's own members and the first members of a variant. The
    /// layout system asks a few layouts ahead of the one it lays out.
    void prefetchPass() const;

    /// The answer to ecs::InputSystem::GET_INPUT_OBB2D: the visible box of the entity's drawable, else of
    /// its first child entity's, else the box of the arranged rectangle in world space. Always sets `found`.
    void getInputBounds(math::OBB2D* box, bool* found);

protected:
    /// The desired size for `available` (own units, any percentage already applied). The plain layout's:
    /// its drawable's natural size, overridden by a fixed "width" or "height"; without a drawable its
    /// first child's size.
    virtual math::float2 measureImpl(const math::float2& available, Node<Layout>& node);
    /// Places the children within `size` (own units). @return the size taken. The plain layout's: as
    /// measureImpl, percentages taken of `size`, and its first child arranged at its origin.
    virtual math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node);

    /// The cache entry of the latest measure, 0 to MEASURE_CACHE_SIZE - 1: measureImpl runs with it set to
    /// the entry its result will fill, and arrangeImpl finds there the entry the latest measure returned.
    std::size_t measureSlot() const { return m_slot; }
    /// The host's layout system while attached to a host that has one, else null.
    LayoutSystem* layoutSystem() const { return m_system; }
    /// The design units per screen pixel of this layout (ecs::LayoutSystem::scaling).
    float scaling() const;
    /// The change handler of the properties whose change calls for a new layout pass.
    template <class T>
    void invalidateOnChange(lang::Property<T>&, const T&) {
        invalidate();
    }
    /// "width", "height" and "scalemode" as a pass reads them: while attached, from the copy kept beside
    /// the pass's other members, else from the properties.
    const BoxDimension& passWidth() const {
        return m_passValues.current ? m_passValues.width : m_width.get();
    }
    const BoxDimension& passHeight() const {
        return m_passValues.current ? m_passValues.height : m_height.get();
    }
    ScaleMode passScaleMode() const {
        return m_passValues.current ? m_passValues.scaleMode : m_scaleMode.get();
    }

    /// `size` with the fixed dimensions applied: a number gives its value; a percentage `reference` ×
    /// value / 100, or `reference` itself when `percentApplied` (the offer measure hands on is already
    /// reduced); auto leaves the axis.
    math::float2 fixedSize(math::float2 size, const math::float2& reference, bool percentApplied) const;

private:
    static_assert(MEASURE_CACHE_SIZE <= 8, "m_filled has a bit per cache entry");

    /// One remembered offer and the size measured for it.
    struct MeasureEntry {
        math::float2 available;
        math::float2 measured;
    };

    /// The values of "width", "height" and "scalemode" that the pass reads, copied while the layout is
    /// attached: onAttach copies them and their change handlers keep the copy. A property set while the
    /// layout is detached calls no handler, so the copy is used only while `current`.
    struct PassValues {
        BoxDimension width;
        BoxDimension height;
        ScaleMode scaleMode = ScaleMode::WIDTH;
        bool current = false;
    };

    /// Own design units to the parent's: scaling(parent) / scaling(this); 1 for a root.
    float parentFactor(const Node<Layout>& node) const;
    /// The plain layout's own size before its child: `start` with the fixed dimensions, replaced by the
    /// drawable's natural size (or LAYOUT_MIN without one), with the fixed dimensions again.
    math::float2 contentSize(const math::float2& start, bool percentApplied, bool& measured);
    /// Makes the cache entry `slot` the most recently used one, filled.
    void touch(std::size_t slot);
    void clearCaches();
    /// The change handler of "width", "height" and "scalemode": copies them for the pass and invalidates.
    template <class T>
    void passValueChanged(lang::Property<T>&, const T&);
    /// Copies "width", "height" and "scalemode" into m_passValues and marks the copy current.
    void copyPassValues();
    /// Invalidates the layout when its debug frame (`entity`) attaches, so that the next pass places it.
    void invalidateDebug(Entity* entity);
    /// Removes the attach handler of the debug frame from the entity, when registered.
    void stopListeningToDebugFrame();

    // What a pass reads of every layout comes first and packed, so that a page of many layouts is laid out
    // touching few cache lines of each (see prefetchPass); the properties, which a pass does not read while
    // the layout is attached, follow.
    LayoutSystem* m_system = nullptr;
    std::uint8_t m_slot = 0;
    /// Bit i set: cache entry i is filled.
    std::uint8_t m_filled = 0;
    bool m_arranged = false; // m_lastRect and m_lastScaling hold the last arrange since the last invalidate
    /// The rank of each filled entry by its last use: 0 for the most recently used.
    std::array<std::uint8_t, MEASURE_CACHE_SIZE> m_age{};
    PassValues m_passValues;
    std::array<MeasureEntry, MEASURE_CACHE_SIZE> m_cache{};
    math::rect m_lastRect;
    float m_lastScaling = 0.0f;
    math::float2 m_arrangedSize;
    math::float2 m_arrangeOffset;
    lang::Ptr<Entity> m_debugFrameEntity;
    lang::Property<ScaleMode> m_scaleMode;
    lang::Property<BoxDimension> m_width;
    lang::Property<BoxDimension> m_height;
    lang::Property<bool> m_debugFrame;
    bool m_debugListening = false; // the attach handler of the debug frame is registered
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
