#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Transform.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <limits>
#include <memory>
#include <vector>

namespace ecs {
namespace {

/// The first component of `entity` that is a layout, or null.
Layout* firstLayout(const Entity* entity) {
    for (const lang::Ptr<Component>& component : entity->components()) {
        if (auto* layout = dynamic_cast<Layout*>(component.get())) {
            return layout;
        }
    }
    return nullptr;
}

InputSystem* inputSystem() {
    return dynamic_cast<InputSystem*>(host::getSystem(InputSystem::TYPE));
}

/// The first layout of the nearest ancestor of `entity` that has one, or null: entities without a layout
/// in between are looked through.
Layout* layoutAbove(const Entity* entity) {
    for (const Entity* ancestor = entity->parent(); ancestor; ancestor = ancestor->parent()) {
        if (Layout* layout = firstLayout(ancestor)) {
            return layout;
        }
    }
    return nullptr;
}

/// Asks for the memory of `entity` to be brought near.
void prefetchEntity(const Entity* entity) {
    const auto* at = reinterpret_cast<const char*>(entity);
    for (std::size_t offset = 0; offset < sizeof(Entity); offset += 64) {
        __builtin_prefetch(at + offset);
    }
}

/// Asks for the members of `entity` that a pass reads to be brought near: the list of components, the
/// transform and the events the components handle, which lie together from the list on.
void prefetchPassMembers(const Entity* entity) {
    const auto* components = reinterpret_cast<const char*>(&entity->components());
    __builtin_prefetch(components);
    __builtin_prefetch(components + Entity::PASS_MEMBERS_BYTES - 1);
}

/// The first layout of each entity that carries a joined layout: a table with open addressing, filled once
/// per rebuild, so that finding the layouts of the entities met while collecting costs no look at their
/// components. Beside it, per joined layout, whether a tree collected so far holds its entity.
class FirstLayouts {
public:
    /// The index of a layout in the joined layouts, or NONE.
    using Index = std::uint32_t;
    static constexpr Index NONE = std::numeric_limits<Index>::max();

    struct Slot {
        const Entity* entity;
        Index layout; ///< the entity's first layout, NONE in an empty slot
    };

    /// The table and marks of `layouts`, in the storage of `scratch`, whose vectors keep their capacity from
    /// one rebuild to the next.
    FirstLayouts(const std::vector<lang::Ptr<Component>>& layouts, std::vector<Slot>& slots,
                 std::vector<const Entity*>& entities, std::vector<bool>& collected)
        : m_layouts(layouts), m_slots(slots), m_entities(entities), m_collected(collected) {
        std::size_t size = 16;
        while (2 * size < 3 * layouts.size()) {
            size *= 2;
        }
        m_slots.assign(size, Slot{nullptr, NONE});
        m_entities.resize(layouts.size());
        m_collected.assign(layouts.size(), false);
        // The layouts lie all over the heap: each is asked for early, and the table slot of its entity half
        // as early, once the layout has come near.
        constexpr std::size_t AHEAD = 16;
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            if (i + AHEAD < layouts.size()) {
                // Its entity lies in the first 128 bytes.
                const auto* ahead = reinterpret_cast<const char*>(layouts[i + AHEAD].get());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 127);
            }
            if (i + AHEAD / 2 < layouts.size()) {
                __builtin_prefetch(&m_slots[home(layouts[i + AHEAD / 2]->getEntity())]);
            }
            const Entity* entity = layouts[i]->getEntity();
            m_entities[i] = entity;
            if (!entity) {
                continue;
            }
            Slot& slot = find(entity);
            // An entity with more than one layout is rare: its component order decides.
            if (!slot.entity || firstLayout(entity) == layouts[i].get()) {
                slot.layout = static_cast<Index>(i);
            }
            slot.entity = entity;
        }
    }

    /// The entity of the joined layout `index`, null for none.
    const Entity* entity(std::size_t index) const { return m_entities[index]; }
    /// The joined layout `index`.
    Layout* layout(Index index) const { return static_cast<Layout*>(m_layouts[index].get()); }

    /// The index of the first layout of `entity`, NONE when it carries none.
    Index of(const Entity* entity) const { return find(entity).layout; }

    /// Whether the layout `index` is the first of its entity.
    bool isFirst(std::size_t index) const { return of(m_entities[index]) == index; }

    /// Whether a tree collected so far holds the entity of the layout `index`.
    bool collected(Index index) const { return m_collected[index]; }
    void markCollected(Index index) { m_collected[index] = true; }

    /// Asks for the place of `entity` in the table to be brought near; `entity` may be gone (it is not read).
    void prefetchSlot(const Entity* entity) const { __builtin_prefetch(&m_slots[home(entity)]); }

    /// Whether an ancestor of `entity` carries a layout.
    bool hasLayoutAbove(const Entity* entity) const {
        for (const Entity* ancestor = entity->parent(); ancestor; ancestor = ancestor->parent()) {
            if (of(ancestor) != NONE) {
                return true;
            }
        }
        return false;
    }

private:
    Slot& find(const Entity* entity) {
        return const_cast<Slot&>(static_cast<const FirstLayouts&>(*this).find(entity));
    }
    std::size_t home(const Entity* entity) const {
        return (reinterpret_cast<std::uintptr_t>(entity) >> 4) * 0x9E3779B97F4A7C15ull >> 20 &
               (m_slots.size() - 1);
    }
    const Slot& find(const Entity* entity) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = home(entity);
        while (m_slots[at].entity && m_slots[at].entity != entity) {
            at = (at + 1) & mask;
        }
        return m_slots[at];
    }

    const std::vector<lang::Ptr<Component>>& m_layouts;
    std::vector<Slot>& m_slots;
    std::vector<const Entity*>& m_entities;
    std::vector<bool>& m_collected;
};

/// A node while the trees are collected: the vector of nodes may still move, so the links are indexes.
struct PendingNode {
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    std::size_t parent;
    std::size_t firstChild;
    std::size_t lastChild;
    std::size_t nextSibling;
    std::size_t children;
    Layout* layout;
    const Entity* entity;
};

/// Collects the trees in one walk over the entities below their roots.
class TreeCollector {
public:
    /// Collects into `nodes`, writing the entities met in `met`; `metBefore` holds those of the last
    /// collection: trees are usually collected again as they were, so the entities met there a few steps on
    /// are asked for ahead.
    TreeCollector(FirstLayouts& layouts, std::vector<PendingNode>& nodes, std::vector<const Entity*>& met,
                  const std::vector<const Entity*>& metBefore)
        : m_layouts(layouts), m_nodes(nodes), m_met(met), m_metBefore(metBefore) {}

    /// Appends the node of `layout` (the first layout of `entity`) as a root, then the nodes of the layouts
    /// below it, and fills `selection` with what hangs below the tree without being laid out.
    /// @return the root's index.
    std::size_t collect(Layout* layout, const Entity* entity, Selection& selection) {
        const std::size_t index = add(PendingNode::NONE, layout, entity);
        selection.root = layout->getEntity();
        below(entity, index, selection);
        return index;
    }

private:
    std::size_t add(std::size_t parent, Layout* layout, const Entity* entity) {
        const std::size_t index = m_nodes.size();
        m_nodes.push_back(
            PendingNode{parent, PendingNode::NONE, PendingNode::NONE, PendingNode::NONE, 0, layout, entity});
        if (parent != PendingNode::NONE) {
            PendingNode& above = m_nodes[parent];
            if (above.children == 0) {
                above.firstChild = index;
            } else {
                m_nodes[above.lastChild].nextSibling = index;
            }
            above.lastChild = index;
            ++above.children;
        }
        return index;
    }

    /// Appends below the node `parent` the nodes of the layouts nearest under `entity`, in tree order: a
    /// child entity with a layout becomes a node (with its own children collected in turn); one without is
    /// looked through when layouts lie below it, and left out of the selection otherwise.
    /// @return whether a layout was found.
    bool below(const Entity* entity, std::size_t parent, Selection& selection) {
        bool found = false;
        for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
            constexpr std::size_t AHEAD = 8;
            const std::size_t ahead = m_met.size() + AHEAD;
            m_met.push_back(child);
            if (ahead < m_metBefore.size()) {
                const Entity* next = m_metBefore[ahead];
                prefetchEntity(next);
                m_layouts.prefetchSlot(next);
            }
            const FirstLayouts::Index layout = m_layouts.of(child);
            if (layout != FirstLayouts::NONE) {
                m_layouts.markCollected(layout);
                below(child, add(parent, m_layouts.layout(layout), child), selection);
                found = true;
                continue;
            }
            const std::size_t excluded = selection.excluded.size();
            if (below(child, parent, selection)) {
                found = true;
            } else {
                selection.excluded.resize(excluded);
                selection.excluded.emplace_back(child);
            }
        }
        return found;
    }

    FirstLayouts& m_layouts;
    std::vector<PendingNode>& m_nodes;
    std::vector<const Entity*>& m_met;
    const std::vector<const Entity*>& m_metBefore;
};

} // namespace

/// What a rebuild works with, kept from one rebuild to the next so that it allocates nothing once it has
/// seen trees of that size.
struct LayoutSystem::RebuildScratch {
    std::vector<FirstLayouts::Slot> slots;
    std::vector<const Entity*> entities;
    std::vector<bool> collected;
    std::vector<PendingNode> pending;
    std::vector<std::size_t> rootIndexes;
    /// The entities met below the roots, in the order of the walk, in this rebuild and in the last.
    std::vector<const Entity*> met;
    std::vector<const Entity*> metBefore;
};

// Numbered in this order.
const lang::event::Event<void(math::float2&, float, bool&)> LayoutSystem::LAYOUT_MEASURE;
const lang::event::Event<void(const math::float2&, float)> LayoutSystem::LAYOUT_ARRANGE;
const lang::event::Event<void(math::float2&)> LayoutSystem::GET_LOCALPIVOT;
const lang::event::Event<void(math::Transform&)> LayoutSystem::GET_BASE_TRANSFORM;
const lang::event::Event<void()> LayoutSystem::INVALIDATE;

LayoutSystem::LayoutSystem() {
    registerHandler(UPDATE_PRE_RENDER, {this, &LayoutSystem::update});
    registerHandler(InputSystem::UPDATE_RAW, {this, &LayoutSystem::rawInput});
    registerProperty("sizeScaling", m_sizeScaling);
}

LayoutSystem::~LayoutSystem() = default;

void LayoutSystem::add(Component* component) {
    if (!dynamic_cast<Layout*>(component)) {
        lang::log::log("LayoutSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Can't add class not derived from Layout to LayoutSystem");
        return;
    }
    System::add(component);
    m_dirty = true;
    clear();
}

void LayoutSystem::remove(Component* component) {
    if (!dynamic_cast<Layout*>(component)) {
        return; // add refused it
    }
    clear();
    System::remove(component);
    m_dirty = true;
}

void LayoutSystem::clear() {
    if (InputSystem* input = inputSystem()) {
        for (const Selection& selection : m_selections) {
            input->removeHierarchy(selection);
        }
    }
    m_selections.clear();
    m_roots.clear();
}

void LayoutSystem::invalidate(Layout* layout) {
    const Entity* entity = layout ? layout->getEntity() : nullptr;
    if (!entity) {
        return;
    }
    if (Layout* above = layoutAbove(entity)) {
        above->invalidate();
    }
}

float LayoutSystem::scaling(const Component* component) {
    const auto* layout = dynamic_cast<const Layout*>(component);
    return scalingOf(layout ? layout->scaleMode() : Layout::ScaleMode::WIDTH);
}

float LayoutSystem::scalingOf(Layout::ScaleMode mode) {
    const gr::Context* context = host::getContext();
    if (!context) {
        return 1.0f;
    }
    const gr::Rect& viewport = context->viewport();
    if (mode == Layout::ScaleMode::HEIGHT) {
        const int height = viewport.height();
        return height > 0 ? DESIGN_HEIGHT / static_cast<float>(height) : 1.0f;
    }
    const int width = viewport.width();
    return width > 0 ? DESIGN_WIDTH / static_cast<float>(width) : 1.0f;
}

void LayoutSystem::update(float) {
    const gr::Context* context = host::getContext();
    if (!context) {
        return;
    }
    const gr::Rect& viewport = context->viewport();
    const int width = viewport.width();
    const int height = viewport.height();
    if (width <= 0 || height <= 0) {
        return;
    }
    if (m_dirty) {
        rebuild();
    }
    const math::float2 size(DESIGN_WIDTH,
                            static_cast<float>(height) * DESIGN_WIDTH / static_cast<float>(width));
    // The viewport stays as it is during the pass: its scalings are looked up once.
    m_passScaling[0] = scalingOf(Layout::ScaleMode::WIDTH);
    m_passScaling[1] = scalingOf(Layout::ScaleMode::HEIGHT);
    m_passing = true;
    struct PassEnd {
        bool& passing;
        ~PassEnd() { passing = false; }
    } passEnd{m_passing};
    // By index: a layout may make the system clear its roots meanwhile.
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        Node<Layout>& root = *m_roots[i];
        startSweep(root);
        root.component->measure(size, root);
        const math::float2 position = root.component->basePosition();
        startSweep(root);
        root.component->arrange(math::rect(position.x, position.y, size.x, size.y), root);
    }
}

void LayoutSystem::prefetchAfter(const Node<Layout>& node, PassStep step) {
    const Node<Layout>* const first = m_nodes.data();
    if (&node < first || &node >= first + m_nodes.size()) {
        return; // a node of trees the system did not build
    }
    const auto index = static_cast<std::size_t>(&node - first);
    if (index + REVISIT_DISTANCE < m_visited) {
        m_prefetched = index + 1; // a large subtree walked again
    }
    m_visited = index;
    const std::size_t end = std::min(index + PREFETCH_DISTANCE + 1, m_nodes.size());
    for (std::size_t next = std::max(m_prefetched, index + 1); next < end; ++next) {
        const Node<Layout>& ahead = m_nodes[next];
        ahead.component->prefetchPass();
        __builtin_prefetch(ahead.children.data());
        prefetchPassMembers(m_nodeEntities[next]);
    }
    m_prefetched = std::max(m_prefetched, end);
    if (step != PassStep::ARRANGE) {
        return;
    }
    // The transforms of the entities asked for half the distance ago, which have come near meanwhile.
    const std::size_t transformsEnd = std::min(index + PREFETCH_DISTANCE / 2 + 1, m_nodes.size());
    for (std::size_t next = std::max(m_transformsPrefetched, index + 1); next < transformsEnd; ++next) {
        if (const Transform* transform = m_nodeEntities[next]->transformComponent()) {
            const auto* local = reinterpret_cast<const char*>(&transform->local());
            __builtin_prefetch(local);
            __builtin_prefetch(local + sizeof(math::Transform) - 1);
        }
    }
    m_transformsPrefetched = std::max(m_transformsPrefetched, transformsEnd);
}

void LayoutSystem::startSweep(const Node<Layout>& root) {
    m_prefetched = static_cast<std::size_t>(&root - m_nodes.data()) + 1;
    m_transformsPrefetched = m_prefetched;
    m_visited = m_prefetched - 1;
}

void LayoutSystem::rawInput(float, const InputSystem::InputData& input) {
    const bool withLabel = input.keyUp(Layout::DEBUG_KEY_LABELLED);
    if (!withLabel && !input.keyUp(Layout::DEBUG_KEY)) {
        return;
    }
    // By index: a layout's debug frame may join or leave while the frames are switched.
    for (std::size_t i = 0; i < components().size(); ++i) {
        const lang::Ptr<Component> layout = components()[i];
        static_cast<Layout*>(layout.get())->toggleDebug(withLabel);
    }
}

void LayoutSystem::rebuild() {
    m_dirty = false;
    clear();
    if (!m_scratch) {
        m_scratch = std::make_unique<RebuildScratch>();
    }
    RebuildScratch& scratch = *m_scratch;
    std::vector<PendingNode>& pending = scratch.pending;
    pending.clear();
    scratch.rootIndexes.clear();

    FirstLayouts firstLayouts(components(), scratch.slots, scratch.entities, scratch.collected);
    scratch.met.swap(scratch.metBefore);
    scratch.met.clear();
    TreeCollector collector(firstLayouts, pending, scratch.met, scratch.metBefore);
    // An entity is one node, laid out by its first layout, however many layouts it carries; an entity that
    // a tree already holds has a layout above it.
    for (std::size_t i = 0; i < components().size(); ++i) {
        const auto index = static_cast<FirstLayouts::Index>(i);
        const Entity* entity = firstLayouts.entity(i);
        if (!entity || firstLayouts.collected(index) || !firstLayouts.isFirst(i) ||
            firstLayouts.hasLayoutAbove(entity)) {
            continue;
        }
        firstLayouts.markCollected(index);
        m_selections.emplace_back();
        scratch.rootIndexes.push_back(
            collector.collect(firstLayouts.layout(index), entity, m_selections.back()));
    }

    // The nodes keep their storage from one rebuild to the next: a page attached again costs no allocation.
    m_nodes.resize(pending.size());
    m_nodeEntities.resize(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Node<Layout>& node = m_nodes[i];
        m_nodeEntities[i] = pending[i].entity;
        node.component = pending[i].layout;
        node.parent = pending[i].parent == PendingNode::NONE ? nullptr : &m_nodes[pending[i].parent];
        node.children.clear();
        node.children.reserve(pending[i].children);
        for (std::size_t child = pending[i].firstChild; child != PendingNode::NONE;
             child = pending[child].nextSibling) {
            node.children.push_back(&m_nodes[child]);
        }
    }

    InputSystem* input = inputSystem();
    for (std::size_t i = 0; i < scratch.rootIndexes.size(); ++i) {
        m_roots.push_back(&m_nodes[scratch.rootIndexes[i]]);
        if (input) {
            input->addHierarchy(m_selections[i]);
        }
    }
}

} // namespace ecs
