/*
 * Keeps the drawables of chosen layers in hierarchy order and makes from them the depth-sorted
 * list for a camera. The entries live in an ordered set; a drawable's place in it is found through
 * a slot in the drawable itself or, when that slot is taken or the drawable arrived more than
 * once, through an index here. Reads go through a flat copy that is rebuilt once it is stale, and
 * layer names are read again after the layer revision has moved.
 */
#include <algorithm>
#include <cmath>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Renderable.h>
#include <ecs/RenderableArray.h>
#include <ecs/Transform.h>
#include <limits>
#include <memory>
#include <optional>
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

RenderableArray::~RenderableArray() {
    releaseListings();
}

// Reads each listed drawable, so they must still be alive when the array is cleared or destroyed.
void RenderableArray::releaseListings() {
    for (const Entry& entry : m_entries) {
        entry.element.renderable->m_listing.release(this);
    }
}

// Arrival numbers break ties, so one drawable can be listed twice. Hierarchy order is read from
// the entities at each comparison, so the relative order of listed entities must not change while
// they are in the set.
bool RenderableArray::Order::operator()(const Entry& a, const Entry& b) const {
    const std::uint64_t first = a.entity->hierarchyOrder();
    const std::uint64_t second = b.entity->hierarchyOrder();
    return first < second || (first == second && a.arrival < b.arrival);
}

void RenderableArray::add(Renderable* renderable) {
    insert(renderable->getEntity(), renderable);
}

// Takes out one arrival, the earliest; a drawable added twice needs two removals. One that isn't
// listed is ignored.
void RenderableArray::remove(Renderable* renderable) {
    if (const std::optional<Place> place = renderable->m_listing.release(this)) {
        eraseOrdered(*place);
        m_elementsStale = true;
    } else if (Arrivals* found = m_positions.find(renderable)) {
        eraseEntry(renderable, *found);
        m_elementsStale = true;
    }
}

void RenderableArray::eraseOrdered(Entries::iterator entry) {
    // The remembered position must not outlive its entry, as the next insert() steps on from it.
    if (entry == m_lastInserted) {
        m_lastInserted = m_entries.end();
    }
    m_entries.erase(entry);
}

void RenderableArray::eraseEntry(const Renderable* renderable, Arrivals& arrivals) {
    eraseOrdered(arrivals.first);
    if (!arrivals.later) {
        m_positions.erase(renderable);
        return;
    }
    // Later arrivals are kept oldest first, so the front one moves up. With arrivals A, B and C,
    // first is A and later holds B and C; one removal leaves B with C behind it, the second leaves
    // C and no vector, the third drops the record.
    arrivals.first = arrivals.later->front();
    arrivals.later->erase(arrivals.later->begin());
    if (arrivals.later->empty()) {
        arrivals.later = nullptr;
    }
}

void RenderableArray::insert(Entity* entity, Renderable* renderable) {
    PositionedRenderable element;
    element.renderable = renderable;
    element.entity = entity;
    element.layerRevision = Layer::revision();
    if (!entity || !renderable || !layerOf(renderable, element.layer) ||
        (std::find(m_layers.begin(), m_layers.end(), allLayers()) == m_layers.end() &&
         std::find(m_layers.begin(), m_layers.end(), element.layer) == m_layers.end())) {
        return;
    }
    element.layered = true;
    // Right after the latest entry is where the next drawable of a joining subtree goes; the set checks
    // the hint and searches when it is wrong.
    const Entries::iterator hint =
        m_lastInserted == m_entries.end() ? m_entries.end() : std::next(m_lastInserted);
    m_lastInserted = m_entries.insert(hint, Entry{entity, m_arrivals++, element});
    place(m_lastInserted);
    m_elementsStale = true;
}

// Records where the entry is, so that remove() needs no search of the set. A first arrival tries
// to claim the drawable's own slot, and goes to the index when the claim fails. Once in the index,
// a drawable stays there until its last arrival is removed.
void RenderableArray::place(Entries::iterator entry) {
    Renderable* renderable = entry->element.renderable;
    if (const std::optional<Place> first = renderable->m_listing.release(this)) {
        // A second arrival: the index takes over.
        Arrivals arrivals{*first, std::make_unique<std::vector<Entries::iterator>>()};
        arrivals.later->push_back(entry);
        m_positions.tryEmplace(renderable, std::move(arrivals));
        return;
    }
    if (Arrivals* arrivals = m_positions.find(renderable)) {
        if (!arrivals->later) {
            arrivals->later = std::make_unique<std::vector<Entries::iterator>>();
        }
        arrivals->later->push_back(entry);
        return;
    }
    if (!renderable->m_listing.claim(this, entry)) {
        m_positions.tryEmplace(renderable, Arrivals{entry, {}});
    }
}

void RenderableArray::clear() {
    releaseListings();
    m_entries.clear();
    m_positions.clear();
    m_lastInserted = m_entries.end();
    m_elements.clear();
    m_elementEntries.clear();
    m_elementsStale = false;
}

const std::vector<RenderableArray::PositionedRenderable>& RenderableArray::getRenderables() const {
    if (m_elementsStale) {
        m_elements.clear();
        m_elementEntries.clear();
        m_elements.reserve(m_entries.size());
        m_elementEntries.reserve(m_entries.size());
        for (const Entry& entry : m_entries) {
            m_elements.push_back(entry.element);
            m_elements.back().index = static_cast<int>(m_elementEntries.size());
            // Runs parallel to m_elements, so refreshLayers() can reach the set entry behind
            // element i.
            m_elementEntries.push_back(&entry);
        }
        m_elementsStale = false;
    }
    return m_elements;
}

void RenderableArray::refreshLayers() const {
    const std::uint64_t revision = Layer::revision();
    getRenderables();
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        PositionedRenderable& element = m_elements[i];
        if (element.layerRevision == revision) {
            continue;
        }
        // A drawable that lost its layer stays listed with layered false, and is then picked for
        // ALL_LAYERS alone.
        element.layered = layerOf(element.renderable, element.layer);
        element.layerRevision = revision;
        // Written to the set entry too, or the next rebuild would bring back the old name. The
        // layer fields take no part in the order, so changing them in place keeps the set sorted.
        PositionedRenderable& kept = m_elementEntries[i]->element;
        kept.layer = element.layer;
        kept.layered = element.layered;
        kept.layerRevision = revision;
    }
}

bool RenderableArray::findLayer(Renderable* renderable) const {
    lang::Identifier name;
    if (!renderable || !layerOf(renderable, name)) {
        return false;
    }
    return std::find(m_layers.begin(), m_layers.end(), allLayers()) != m_layers.end() ||
           std::find(m_layers.begin(), m_layers.end(), name) != m_layers.end();
}

// Each requested layer adds its own run to out, in the order of layers, and sorting stays within
// the run. A drawable that matches two requests appears twice: ALL_LAYERS followed by "ui" lists
// the ui drawables in both runs.
void RenderableArray::fillCameraList(const std::vector<lang::Identifier>& layers, const math::float4x4& view,
                                     std::vector<PositionedRenderable>& out) const {
    out.clear();

    // Each element's layer name as kept, read again only where a layer changed since.
    refreshLayers();
    const std::vector<PositionedRenderable>& elements = getRenderables();

    const lang::Identifier all = allLayers();
    for (const lang::Identifier& layer : layers) {
        const std::size_t bucket = out.size();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (layer != all && !(elements[i].layered && elements[i].layer == layer)) {
                continue;
            }
            prefetch(elements, i);
            PositionedRenderable element = elements[i];
            element.index = static_cast<int>(i); // the master order, which breaks ties
            const Entity* entity = element.entity;
            const math::float3x4& world = entity ? entity->getWorldTransform().matrix : math::float3x4();
            const math::float3 position(world(0, 3), world(1, 3), world(2, 3));
            element.depth = depthKey(view.transform(position).z);
            out.push_back(element);
        }
        // Stable by depth key: equal keys keep the master order. A flat scene, or one already in depth
        // order, needs no sort.
        const auto byDepth = [](const PositionedRenderable& a, const PositionedRenderable& b) {
            return a.depth < b.depth || (a.depth == b.depth && a.index < b.index);
        };
        if (std::is_sorted(out.begin() + static_cast<std::ptrdiff_t>(bucket), out.end(), byDepth)) {
            continue;
        }
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(bucket), out.end(), byDepth);
    }
    // Until here index held the master order for the sort; now it becomes the position in the
    // finished list.
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].index = static_cast<int>(i);
    }
}

// Fetches entities and drawables 16 elements ahead and world transforms 8 ahead, as finding a
// transform means reading its entity, which should have arrived by then. These are hints and
// change no result.
void RenderableArray::prefetch(const std::vector<PositionedRenderable>& elements, std::size_t i) {
    constexpr std::size_t AHEAD = 8;
    if (i + 2 * AHEAD < elements.size()) {
        __builtin_prefetch(elements[i + 2 * AHEAD].entity);
        __builtin_prefetch(elements[i + 2 * AHEAD].renderable);
    }
    if (i + AHEAD < elements.size()) {
        if (const Entity* entity = elements[i + AHEAD].entity) {
            if (const Transform* transform = entity->transformComponent()) {
                __builtin_prefetch(&transform->world());
            }
        }
    }
}

// Scales by -65535 and cuts to an int, so a lower z gets a higher key and sorts later: -0.5 gives
// 32767 and -2 gives 131070. Converting a double outside the int range is undefined, hence the
// limits: -32769 would give 2147516415 and becomes 2147483647. NaN would slip past both limit
// tests, so it is caught first.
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

} // namespace ecs
