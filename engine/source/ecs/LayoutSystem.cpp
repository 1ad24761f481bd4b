#include <cstddef>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/LayoutSystem.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <limits>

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

/// A node while the trees are collected: the vector of nodes may still move, so the links are indexes.
struct PendingNode {
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    std::size_t parent;
    std::vector<std::size_t> children;
    Layout* layout;
};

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

/// Appends below the node `parent` the nodes of the layouts nearest under `entity`, in tree order: a child
/// entity with a layout becomes a node (with its own children collected in turn); one without is looked
/// through.
void collectBelow(std::vector<PendingNode>& nodes, const Entity* entity, std::size_t parent) {
    for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        if (Layout* childLayout = firstLayout(child)) {
            const std::size_t index = nodes.size();
            nodes.push_back(PendingNode{parent, {}, childLayout});
            nodes[parent].children.push_back(index);
            collectBelow(nodes, child, index);
        } else {
            collectBelow(nodes, child, parent);
        }
    }
}

/// Appends the node of `layout` as a root, then the nodes of the layouts below it.
std::size_t collect(std::vector<PendingNode>& nodes, Layout* layout) {
    const std::size_t index = nodes.size();
    nodes.push_back(PendingNode{PendingNode::NONE, {}, layout});
    collectBelow(nodes, layout->getEntity(), index);
    return index;
}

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
    const gr::Context* context = host::getContext();
    if (!context) {
        return 1.0f;
    }
    const gr::Rect& viewport = context->viewport();
    const auto* layout = dynamic_cast<const Layout*>(component);
    if (layout && layout->scaleMode() == Layout::ScaleMode::HEIGHT) {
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
    // By index: a layout may make the system clear its roots meanwhile.
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        Node<Layout>& root = *m_roots[i];
        root.component->measure(size, root);
        const math::float2 position = root.component->basePosition();
        root.component->arrange(math::rect(position.x, position.y, size.x, size.y), root);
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

    // An entity is one node, laid out by its first layout, however many layouts it carries.
    std::vector<Layout*> rootLayouts;
    for (const lang::Ptr<Component>& component : components()) {
        const Entity* entity = component->getEntity();
        if (entity && firstLayout(entity) == component.get() && !layoutAbove(entity)) {
            rootLayouts.push_back(static_cast<Layout*>(component.get()));
        }
    }

    std::vector<PendingNode> pending;
    pending.reserve(components().size());
    std::vector<std::size_t> rootIndexes;
    for (Layout* layout : rootLayouts) {
        rootIndexes.push_back(collect(pending, layout));
    }

    m_nodes.resize(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Node<Layout>& node = m_nodes[i];
        node.component = pending[i].layout;
        node.parent = pending[i].parent == PendingNode::NONE ? nullptr : &m_nodes[pending[i].parent];
        node.children.reserve(pending[i].children.size());
        for (const std::size_t child : pending[i].children) {
            node.children.push_back(&m_nodes[child]);
        }
    }

    InputSystem* input = inputSystem();
    for (const std::size_t index : rootIndexes) {
        Node<Layout>& root = m_nodes[index];
        m_roots.push_back(&root);
        Selection selection;
        selection.root = root.entity();
        Node<Layout>::getSelection(selection, root, root.entity());
        m_selections.push_back(selection);
        if (input) {
            input->addHierarchy(m_selections.back());
        }
    }
}

} // namespace ecs
