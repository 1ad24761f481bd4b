#include <algorithm>
#include <cmath>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Renderable.h>
#include <ecs/RenderableArray.h>
#include <limits>
#include <math/Transform.h>
#include <math/float3.h>
#include <math/float4x4.h>

namespace ecs {
namespace {

/// The nearest ecs::Layer, climbing from `entity`: the first layer component of the first entity that has
/// one; null when none has.
Component* nearestLayer(Entity* entity) {
    for (; entity; entity = entity->parent()) {
        if (Component* layer = entity->findComponent(Layer::TYPE)) {
            return layer;
        }
    }
    return nullptr;
}

/// The name the nearest layer above `renderable` answers, when there is one that answers.
bool layerOf(const Renderable* renderable, lang::Identifier& name) {
    Component* layer = nearestLayer(renderable->getEntity());
    if (!layer) {
        return false;
    }
    bool found = false;
    name = lang::Identifier();
    layer->call(Layer::GET_LAYER, name, found);
    return found;
}

} // namespace

lang::Identifier RenderableArray::allLayers() {
    static const lang::Identifier name("ALL_LAYERS");
    return name;
}

RenderableArray::RenderableArray(const lang::Identifier& layer) : m_layers{layer} {}

RenderableArray::~RenderableArray() = default;

void RenderableArray::attachEntity(Entity* entity) {
    if (!entity) {
        return;
    }
    for (const lang::Ptr<Component>& component : entity->components()) {
        if (auto* renderable = dynamic_cast<Renderable*>(component.get())) {
            insert(entity, renderable);
        }
    }
    for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        attachEntity(child);
    }
}

void RenderableArray::detachEntity(Entity* entity) {
    if (!entity) {
        return;
    }
    for (const lang::Ptr<Component>& component : entity->components()) {
        if (auto* renderable = dynamic_cast<Renderable*>(component.get())) {
            remove(renderable);
        }
    }
    for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        detachEntity(child);
    }
}

void RenderableArray::add(Renderable* renderable) {
    insert(renderable->getEntity(), renderable);
}

void RenderableArray::remove(Renderable* renderable) {
    const auto found =
        std::find_if(m_elements.begin(), m_elements.end(), [renderable](const PositionedRenderable& element) {
            return element.renderable == renderable;
        });
    if (found == m_elements.end()) {
        return;
    }
    const auto first = static_cast<std::size_t>(found - m_elements.begin());
    m_elements.erase(found);
    renumber(first);
}

void RenderableArray::insert(Entity* entity, Renderable* renderable) {
    if (!entity || !findLayer(renderable)) {
        return;
    }
    const int position = entity->hierarchyIndex();
    const auto before =
        std::find_if(m_elements.begin(), m_elements.end(), [position](const PositionedRenderable& element) {
            const Entity* other = element.renderable->getEntity();
            return other && other->hierarchyIndex() > position;
        });
    const auto first = static_cast<std::size_t>(before - m_elements.begin());
    PositionedRenderable element;
    element.renderable = renderable;
    m_elements.insert(before, element);
    renumber(first);
}

void RenderableArray::clear() {
    m_elements.clear();
}

bool RenderableArray::findLayer(Renderable* renderable) const {
    lang::Identifier name;
    if (!renderable || !layerOf(renderable, name)) {
        return false;
    }
    return std::find(m_layers.begin(), m_layers.end(), allLayers()) != m_layers.end() ||
           std::find(m_layers.begin(), m_layers.end(), name) != m_layers.end();
}

void RenderableArray::getRenderables(const std::vector<lang::Identifier>& layers,
                                     const RenderableArray& source, const math::float4x4& view) {
    m_layers = layers;
    m_elements.clear();

    // Each source element's layer name, asked once however many layers there are.
    const std::vector<PositionedRenderable>& elements = source.m_elements;
    std::vector<lang::Identifier> names(elements.size());
    std::vector<bool> standing(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        standing[i] = layerOf(elements[i].renderable, names[i]);
    }

    const lang::Identifier all = allLayers();
    for (const lang::Identifier& layer : m_layers) {
        const std::size_t bucket = m_elements.size();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (layer != all && !(standing[i] && names[i] == layer)) {
                continue;
            }
            PositionedRenderable element;
            element.index = static_cast<int>(i); // the source order, which breaks ties
            element.renderable = elements[i].renderable;
            const Entity* entity = element.renderable->getEntity();
            const math::float3x4& world = entity ? entity->getWorldTransform().matrix : math::float3x4();
            const math::float3 position(world(0, 3), world(1, 3), world(2, 3));
            element.depth = depthKey(view.transform(position).z);
            m_elements.push_back(element);
        }
        // Stable by depth key: equal keys keep the source order.
        std::sort(m_elements.begin() + static_cast<std::ptrdiff_t>(bucket), m_elements.end(),
                  [](const PositionedRenderable& a, const PositionedRenderable& b) {
                      return a.depth < b.depth || (a.depth == b.depth && a.index < b.index);
                  });
    }
    renumber(0);
}

int RenderableArray::depthKey(float z) {
    const double key = static_cast<double>(z) * -65535.0;
    if (std::isnan(key)) {
        return 0;
    }
    if (key >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (key <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(key);
}

void RenderableArray::renumber(std::size_t first) {
    for (std::size_t i = first; i < m_elements.size(); ++i) {
        m_elements[i].index = static_cast<int>(i);
    }
}

} // namespace ecs
