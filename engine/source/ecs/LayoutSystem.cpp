#include <cstddef>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/LayoutSystem.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <limits>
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

/// The first layout of each entity that carries a joined layout: a table with open addressing, filled once
/// per rebuild, so that finding the layouts of the entities met while collecting costs no look at their
/// components.
class FirstLayouts {
public:
    explicit FirstLayouts(const std::vector<lang::Ptr<Component>>& layouts) {
        std::size_t size = 16;
        while (size < layouts.size() * 2) {
            size *= 2;
        }
        m_slots.assign(size, Slot{nullptr, nullptr});
        constexpr std::size_t AHEAD = 8; // the layouts lie all over the heap: ask for them early
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            if (i + AHEAD < layouts.size()) {
                const auto* ahead = reinterpret_cast<const char*>(layouts[i + AHEAD].get());
                for (std::size_t offset = 0; offset < sizeof(Component); offset += 64) {
                    __builtin_prefetch(ahead + offset);
                }
            }
            const lang::Ptr<Component>& component = layouts[i];
            const Entity* entity = component->getEntity();
            if (!entity) {
                continue;
            }
            Slot& slot = find(entity);
            // An entity with more than one layout is rare: its component order decides.
            slot.layout = slot.entity ? firstLayout(entity) : static_cast<Layout*>(component.get());
            slot.entity = entity;
        }
    }

    /// The first layout of `entity`, or null when it carries none.
    Layout* of(const Entity* entity) const { return find(entity).layout; }

    /// The first layout of the nearest ancestor of `entity` that has one, or null.
    Layout* above(const Entity* entity) const {
        for (const Entity* ancestor = entity->parent(); ancestor; ancestor = ancestor->parent()) {
            if (Layout* layout = of(ancestor)) {
                return layout;
            }
        }
        return nullptr;
    }

private:
    struct Slot {
        const Entity* entity;
        Layout* layout;
    };

    Slot& find(const Entity* entity) {
        return const_cast<Slot&>(static_cast<const FirstLayouts&>(*this).find(entity));
    }
    const Slot& find(const Entity* entity) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = (reinterpret_cast<std::uintptr_t>(entity) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (m_slots[at].entity && m_slots[at].entity != entity) {
            at = (at + 1) & mask;
        }
        return m_slots[at];
    }

    std::vector<Slot> m_slots;
};

/// A node while the trees are collected: the vector of nodes may still move, so the links are indexes.
struct PendingNode {
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    std::size_t parent;
    std::size_t firstChild;
    std::size_t nextSibling;
    std::size_t children;
    Layout* layout;
};

/// Collects the trees in one walk over the entities below their roots.
class TreeCollector {
public:
    TreeCollector(const FirstLayouts& layouts, std::vector<PendingNode>& nodes)
        : m_layouts(layouts), m_nodes(nodes) {}

    /// Appends the node of `layout` as a root, then the nodes of the layouts below it, and fills
    /// `selection` with what hangs below the tree without being laid out. @return the root's index.
    std::size_t collect(Layout* layout, Selection& selection) {
        const std::size_t index = add(PendingNode::NONE, layout);
        selection.root = layout->getEntity();
        below(layout->getEntity(), index, selection);
        return index;
    }

private:
    std::size_t add(std::size_t parent, Layout* layout) {
        const std::size_t index = m_nodes.size();
        m_nodes.push_back(PendingNode{parent, PendingNode::NONE, PendingNode::NONE, 0, layout});
        if (parent != PendingNode::NONE) {
            PendingNode& above = m_nodes[parent];
            if (above.children == 0) {
                above.firstChild = index;
            } else {
                m_nodes[m_lastChild[parent]].nextSibling = index;
            }
            ++above.children;
        }
        m_lastChild.push_back(PendingNode::NONE);
        if (parent != PendingNode::NONE) {
            m_lastChild[parent] = index;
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
            if (Layout* childLayout = m_layouts.of(child)) {
                below(child, add(parent, childLayout), selection);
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

    const FirstLayouts& m_layouts;
    std::vector<PendingNode>& m_nodes;
    std::vector<std::size_t> m_lastChild; ///< per node, its last child so far
};

} // namespace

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
        root.component->measure(size, root);
        const math::float2 position = root.component->basePosition();
        root.component->arrange(math::rect(position.x, position.y, size.x, size.y), root);
    }
}

void LayoutSystem::prefetchAfter(const Node<Layout>& node) const {
    constexpr std::size_t DISTANCE = 6;
    const auto at = reinterpret_cast<std::uintptr_t>(&node);
    const auto first = reinterpret_cast<std::uintptr_t>(m_nodes.data());
    if (at < first) {
        return;
    }
    const std::size_t next = (at - first) / sizeof(Node<Layout>) + DISTANCE;
    if (next >= m_nodes.size()) {
        return;
    }
    const auto* layout = reinterpret_cast<const char*>(m_nodes[next].component);
    for (std::size_t offset = 0; offset < sizeof(Layout); offset += 64) {
        __builtin_prefetch(layout + offset);
    }
    const auto* entity = reinterpret_cast<const char*>(m_nodeEntities[next]);
    for (std::size_t offset = 0; offset < sizeof(Entity); offset += 64) {
        __builtin_prefetch(entity + offset);
    }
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
    m_nodes.clear();
    clear();

    const FirstLayouts firstLayouts(components());
    std::vector<PendingNode> pending;
    pending.reserve(components().size());
    TreeCollector collector(firstLayouts, pending);
    std::vector<std::size_t> rootIndexes;
    // An entity is one node, laid out by its first layout, however many layouts it carries.
    for (const lang::Ptr<Component>& component : components()) {
        const Entity* entity = component->getEntity();
        if (entity && firstLayouts.of(entity) == component.get() && !firstLayouts.above(entity)) {
            m_selections.emplace_back();
            auto* root = static_cast<Layout*>(component.get());
            rootIndexes.push_back(collector.collect(root, m_selections.back()));
        }
    }

    m_nodes.resize(pending.size());
    m_nodeEntities.resize(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Node<Layout>& node = m_nodes[i];
        m_nodeEntities[i] = pending[i].layout->getEntity();
        node.component = pending[i].layout;
        node.parent = pending[i].parent == PendingNode::NONE ? nullptr : &m_nodes[pending[i].parent];
        node.children.reserve(pending[i].children);
        for (std::size_t child = pending[i].firstChild; child != PendingNode::NONE;
             child = pending[child].nextSibling) {
            node.children.push_back(&m_nodes[child]);
        }
    }

    InputSystem* input = inputSystem();
    for (std::size_t i = 0; i < rootIndexes.size(); ++i) {
        m_roots.push_back(&m_nodes[rootIndexes[i]]);
        if (input) {
            input->addHierarchy(m_selections[i]);
        }
    }
}

} // namespace ecs
