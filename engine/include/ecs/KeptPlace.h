#pragma once

#include <optional>

namespace ecs {

/// Where one container (the Keeper) holds a member, kept in the member itself rather than in the container's
/// own index, so that the member joins and leaves that container touching only itself and the container's
/// list, without a look-up in an index spread over the heap.
///
/// A member keeps one such place, for the first container that claims it while it is free; every other
/// container that lists the member, and the keeper once it lists the member twice, finds the member through
/// an index of its own. The rule, for every container that uses it (ecs::System for its components,
/// ecs::RenderableArray for its drawables):
/// - claim: a free place goes to the container that claims it; a taken one stays with its keeper, also when
///   the keeper claims it again;
/// - placeFor: only the keeper reads the place or moves it, as the entries around the member come and go;
/// - release: only the keeper frees the place, which it hands back; a release by another container changes
///   nothing.
///
/// A keeper releases the place when the member leaves it, and when it is cleared or goes away, so that no
/// member names a keeper that is gone. The keeper is compared by address only, never used; it may be an
/// incomplete type. Main thread only, as its containers.
template <class Keeper, class Place>
class KeptPlace {
public:
    /// Whether `keeper` keeps the place (never true for null).
    bool keptBy(const Keeper* keeper) const { return m_keeper && m_keeper == keeper; }

    /// Makes `keeper` keep `place` when no container keeps the place; whether it took it.
    bool claim(const Keeper* keeper, const Place& place) {
        if (m_keeper || !keeper) {
            return false;
        }
        m_keeper = keeper;
        m_place = place;
        return true;
    }

    /// The place, for `keeper` to read or move, when it keeps it; null otherwise.
    Place* placeFor(const Keeper* keeper) { return keptBy(keeper) ? &m_place : nullptr; }

    /// Frees the place and hands it back when `keeper` keeps it; nothing otherwise.
    std::optional<Place> release(const Keeper* keeper) {
        if (!keptBy(keeper)) {
            return std::nullopt;
        }
        m_keeper = nullptr;
        return m_place;
    }

private:
    const Keeper* m_keeper = nullptr;
    Place m_place{};
};

} // namespace ecs
