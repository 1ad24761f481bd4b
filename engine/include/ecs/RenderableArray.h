#pragma once

#include <cstdint>
#include <ecs/PointerIndex.h>
#include <lang/Identifier.h>
#include <memory>
#include <set>
#include <vector>

namespace math {
struct float4x4;
}

namespace ecs {

class Entity;
class Renderable;

/// The master draw list: drawables (ecs::Renderable, not owned) that stand under one of the list's layers, in
/// scene-tree pre-order, each with its position in the list.
///
/// The graphics system keeps it, named "ALL_LAYERS"; each camera fills its own list from it (fillCameraList),
/// layer by layer and, inside a layer, by depth key.
///
/// The list changes only through add, remove, insert and clear; it is not registered with the host's
/// hierarchy manager. insert, add and remove take O(log n), and an insert right after the previous one (a
/// subtree joining) takes O(1): the list is kept ordered by the host's hierarchy order keys, whose relative
/// order never changes while the entities stay listed. A drawable listed here once keeps its place in the
/// list itself (ecs::KeptPlace) unless another list keeps it already. Each element keeps the name its nearest
/// layer answered, read again only when ecs::Layer::revision() moved, so that a camera's rebuild does not
/// climb the tree per drawable. Main thread only.
class RenderableArray {
public:
    /// The layer name that stands for every layer, "ALL_LAYERS" (interned on first use).
    static lang::Identifier allLayers();

    /// One element of a list.
    struct PositionedRenderable {
        int index = 0; ///< the position in the list
        int depth = 0; ///< the depth key: (int)(camera-space z × −65535), 0 until computed
        Renderable* renderable = nullptr; ///< not owned
        Entity* entity = nullptr;         ///< the drawable's entity when it was listed
        lang::Identifier layer; ///< the name the nearest layer answered, when `layered`
        bool layered = false;   ///< whether a layer above the drawable answered
        std::uint64_t layerRevision = 0; ///< ecs::Layer::revision() when `layer` was read
    };

    /// An empty list of the one layer `layer`.
    explicit RenderableArray(const lang::Identifier& layer);
    ~RenderableArray();

    /// insert(the drawable's entity, `renderable`).
    void add(Renderable* renderable);
    /// Erases the first element holding `renderable`; the rest are renumbered.
    void remove(Renderable* renderable);
    /// When `renderable` passes the layer test (findLayer), inserts it with depth 0 before the first element
    /// whose drawable's entity comes later than `entity` in the host's pre-order list of attached entities,
    /// so drawables of one entity keep their order of arrival.
    void insert(Entity* entity, Renderable* renderable);
    /// Empties the list; its layer names stay.
    void clear();

    /// The layer test: the nearest ecs::Layer, climbing from the drawable's entity, must answer
    /// ecs::Layer::GET_LAYER with a name that this list's layer names hold, or the list must hold
    /// "ALL_LAYERS". No layer above the drawable: false.
    bool findLayer(Renderable* renderable) const;

    /// The elements in drawing order.
    const std::vector<PositionedRenderable>& getRenderables() const;

    /// Replaces `out`, a camera's list, with the drawables of this list on `layers`, layer by layer in the
    /// given order: for "ALL_LAYERS" every element, for another name the elements whose nearest layer
    /// carries exactly that name, each layer's elements sorted stably by ascending depth key, the key taken
    /// from the z of the drawable's world translation under `view`. Each element's index is its position
    /// in `out`.
    void fillCameraList(const std::vector<lang::Identifier>& layers, const math::float4x4& view,
                        std::vector<PositionedRenderable>& out) const;

    /// The layer names.
    const std::vector<lang::Identifier>& layers() const { return m_layers; }

    /// Asks the processor ahead of a walk over `elements` now at `i` for what the walk reads later: the
    /// entities some elements on, and the world transforms of the elements nearer, so that a long list does
    /// not wait on memory at every element.
    static void prefetch(const std::vector<PositionedRenderable>& elements, std::size_t i);

    /// The depth key of a camera-space z: (int)(z × −65535) truncated towards zero, held to the range of
    /// int (NaN gives 0).
    static int depthKey(float z);

private:
    /// An element of the ordered list: by its entity's hierarchy order key, then by arrival.
    struct Entry {
        Entity* entity;
        std::uint64_t arrival;
        mutable PositionedRenderable element; // its layer is refreshed in place
    };
    struct Order {
        bool operator()(const Entry& a, const Entry& b) const;
    };
    using Entries = std::set<Entry, Order>;
    /// Where one drawable's entries stand, by arrival.
    struct Arrivals {
        Entries::iterator first;
        /// Null unless the drawable arrived more than once (rare), so that the index stays small.
        std::unique_ptr<std::vector<Entries::iterator>> later;
    };
    using Positions = PointerIndex<Renderable, Arrivals>;
    /// Where a drawable listed once stands, kept by the drawable itself (ecs::Renderable) for the first list
    /// that lists it; the drawables that another list keeps, or listed here more than once, stand in
    /// m_positions.
    using Place = Entries::iterator;
    friend class Renderable;

    /// Erases the first of `arrivals`, those of `renderable`; its next arrival, if any, becomes the first.
    void eraseEntry(const Renderable* renderable, Arrivals& arrivals);
    /// Erases `entry` from the ordered list.
    void eraseOrdered(Entries::iterator entry);
    /// Makes every drawable that keeps its place for this list forget it.
    void releaseListings();
    /// Records `entry` as its drawable's latest arrival.
    void place(Entries::iterator entry);
    /// Reads again the layer of every element whose layer name is older than ecs::Layer::revision().
    void refreshLayers() const;

    std::vector<lang::Identifier> m_layers;
    /// The list as built by insert, in drawing order.
    Entries m_entries;
    /// Where each drawable's arrivals stand in m_entries.
    Positions m_positions;
    /// The latest entry inserted (m_entries.end() when none or when it left): the place to try first, as a
    /// subtree's drawables join one after another.
    Entries::iterator m_lastInserted = m_entries.end();
    std::uint64_t m_arrivals = 0;
    /// The elements in drawing order, copied from m_entries when they changed.
    mutable std::vector<PositionedRenderable> m_elements;
    /// The entry behind each of m_elements.
    mutable std::vector<const Entry*> m_elementEntries;
    mutable bool m_elementsStale = false;
};

} // namespace ecs
