#pragma once

#include <ecs/Layout.h>
#include <ecs/Node.h>
#include <ecs/Selection.h>
#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <memory>
#include <vector>

namespace ecs {

/// Lays out the pages: collects the attached layouts (ecs::Layout) into trees that follow the entity tree
/// and, once per frame on ecs::System::UPDATE_PRE_RENDER, measures and then arranges every tree from its
/// root against the viewport of the host's render context, in design units.
///
/// Design units: the full viewport width is DESIGN_WIDTH units (about 744.7273); the height follows at the
/// same scale. scaling() gives the units per screen pixel for a layout.
///
/// The trees look through entities without a layout: a layout belongs to the tree of the nearest layout
/// above it, however many plain entities lie between; a layout with none above it is a root.
///
/// The trees are rebuilt lazily: a layout joining or leaving withdraws the trees from the input system at
/// once (ecs::InputSystem::removeHierarchy) and marks them for rebuilding at the next pass, which hands each
/// new tree to the input system (ecs::InputSystem::addHierarchy).
///
/// The frame's raw input (ecs::InputSystem::UPDATE_RAW) switches the debug frames of every joined layout:
/// a released ecs::Layout::DEBUG_KEY_LABELLED calls ecs::Layout::toggleDebug(true) on each, else a released
/// ecs::Layout::DEBUG_KEY toggleDebug(false).
///
/// Property "sizeScaling" (float, default 0) is stored with the system's properties; the pass does not read
/// it. Main thread only.
class LayoutSystem : public System {
    ZELMAR_PROPERTY_TABLE(ecs::System)
public:
    static inline const TypeIdentifier TYPE{"ecs::LayoutSystem"};

    /// The design width of the viewport: 8192/11.
    static constexpr float DESIGN_WIDTH = 8192.0f / 11.0f;
    /// The design height of the viewport for layouts scaled by height: 6144/11.
    static constexpr float DESIGN_HEIGHT = 6144.0f / 11.0f;

    /// Entity events between a layout and the drawables on its entity, delivered with ecs::Entity::call.
    /// Asks for the natural size: `size` holds the tentative size on entry; a drawable with content writes
    /// its size in design units and sets `measured`. `scaling` is the layout's scaling.
    static const lang::event::Event<void(math::float2& size, float scaling, bool& measured)> LAYOUT_MEASURE;
    /// Tells the drawables the size the layout took, in its design units, with its scaling.
    static const lang::event::Event<void(const math::float2& size, float scaling)> LAYOUT_ARRANGE;
    /// Asks for the vector from the top-left corner of what is drawn to the entity's origin, in design units.
    static const lang::event::Event<void(math::float2& pivot)> GET_LOCALPIVOT;
    /// Asks for the transform a layout builds on.
    static const lang::event::Event<void(math::Transform& transform)> GET_BASE_TRANSFORM;
    /// Sent by a drawable whose natural size changed; the layout on its entity invalidates itself.
    static const lang::event::Event<void()> INVALIDATE;

    LayoutSystem();
    ~LayoutSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// Joins a layout (an ecs::Layout or a class derived from it), withdraws the trees (clear) and marks them
    /// for rebuilding. Any other component logs the ERROR "Can't add class not derived from Layout to
    /// LayoutSystem" under the tag "LayoutSystem" and is not stored.
    void add(Component* component) override;
    /// Withdraws the trees (clear), lets the layout leave and marks the trees for rebuilding. A component
    /// that is not a layout (add refused it) is ignored.
    void remove(Component* component) override;

    /// Withdraws each tree's selection from the host's "ecs::InputSystem", when there is one, and forgets
    /// the roots until the next rebuild.
    void clear();

    /// Invalidates the nearest layout above `layout`: the first layout of the nearest ancestor of its entity
    /// that has one; nothing when none has.
    void invalidate(Layout* layout);

    /// The design units per screen pixel for `component`: DESIGN_HEIGHT / viewport height for a layout whose
    /// "scalemode" is height, otherwise (also for null) DESIGN_WIDTH / viewport width. 1 without a render
    /// context, or when that side of the viewport is not positive.
    static float scaling(const Component* component);

    /// The scaling of a layout of scale mode `mode`, as scaling() gives it; during the pass the value looked
    /// up once when the pass began.
    float scaling(Layout::ScaleMode mode) const {
        return m_passing ? m_passScaling[mode == Layout::ScaleMode::HEIGHT] : scalingOf(mode);
    }

    /// The sweeps of a pass over a tree.
    enum class PassStep { MEASURE, ARRANGE };

    /// Asks for the memory that the sweep `step` of the pass needs a few nodes after `node` (a node of the
    /// trees of roots(); any other node is ignored) to be brought near: the layouts and their entities, and
    /// for arranging the entities' transforms. A pass visits the nodes in about the order of their trees,
    /// while the layouts and entities lie all over the heap. Each node is asked for once per sweep, except
    /// that a sweep going back more than REVISIT_DISTANCE nodes (a stack measures each child twice, with
    /// different offers, so a large subtree is walked again once it has been walked in full) asks again
    /// from there on: by then the memory the first walk brought near has gone.
    void prefetchAfter(const Node<Layout>& node, PassStep step);

    /// The layout pass; ecs::System::UPDATE_PRE_RENDER runs it. Nothing happens without a render context or
    /// with a viewport of no area (the trees then stay as they are). Otherwise the trees are rebuilt when
    /// marked, and each root is measured with the design size of the viewport, (DESIGN_WIDTH, viewport height
    /// × DESIGN_WIDTH / viewport width), then arranged at its basePosition() with that size.
    void update(float dt);

    float sizeScaling() const { return m_sizeScaling.get(); }
    void setSizeScaling(float value) { m_sizeScaling.set(value); }

    /// The roots of the trees, in the order of their layouts' joining; empty while the trees wait to be
    /// rebuilt.
    const std::vector<Node<Layout>*>& roots() const { return m_roots; }

private:
    /// The answer to ecs::InputSystem::UPDATE_RAW: switches the debug frames on a released debug key.
    void rawInput(float dt, const InputSystem::InputData& input);
    /// Collects the trees from the joined layouts and hands their selections to the input system.
    void rebuild();
    /// Starts a sweep of the pass over the tree of `root` for prefetchAfter.
    void startSweep(const Node<Layout>& root);
    /// scaling() of a layout of scale mode `mode`, looked up in the host's render context.
    static float scalingOf(Layout::ScaleMode mode);

    struct RebuildScratch;

    lang::Property<float> m_sizeScaling;
    bool m_dirty = false;
    /// During the pass: the scaling of the layouts scaled by width, then of those scaled by height.
    bool m_passing = false;
    float m_passScaling[2] = {1.0f, 1.0f};
    /// How many nodes ahead of the one visited prefetchAfter asks for.
    static constexpr std::size_t PREFETCH_DISTANCE = 6;
    /// How many nodes back a sweep must go for prefetchAfter to ask for the nodes again: a subtree that
    /// small stays near between two walks over it.
    static constexpr std::size_t REVISIT_DISTANCE = 256;

    std::vector<Node<Layout>> m_nodes;
    /// The end of the nodes, and of the transforms of their entities, that the sweep has asked for.
    std::size_t m_prefetched = 0;
    std::size_t m_transformsPrefetched = 0;
    /// The node the sweep visited last.
    std::size_t m_visited = 0;
    /// The entity of each node's layout, in the order of m_nodes.
    std::vector<const Entity*> m_nodeEntities;
    std::vector<Node<Layout>*> m_roots;
    /// The selection of each root, as handed to the input system.
    std::vector<Selection> m_selections;
    std::unique_ptr<RebuildScratch> m_scratch;
};

} // namespace ecs
