#pragma once

#include <cstdint>
#include <vector>

namespace gr {

/// The scratch memory of one depth sort of a primitive's triangles: a block holding a run of float
/// distances followed by a run of uint16 values (triangle order, then scratch indices).
///
/// The render context owns one and reuses it for every sort, so a sort allocates only when the block
/// must grow. A plain value; not reference counted.
struct SortBuffer {
    /// The block; it grows but never shrinks.
    std::vector<unsigned char> data;
    /// The uint16 run, just after the floats; null before the first reset().
    std::uint16_t* triangleOrder = nullptr;
    /// The float run, at the start of the block; null before the first reset().
    float* distances = nullptr;

    /// Makes the block hold `floatCount` floats followed by `shortCount` uint16 values (bytes beyond the
    /// previous size start as zero; a smaller request keeps the memory) and points `distances` and
    /// `triangleOrder` at the two runs. Growing may move the block, so callers re-read both pointers
    /// after every call. Negative counts count as 0.
    void reset(int shortCount, int floatCount);
};

/// Orders triangle numbers by ascending distance: a before b when distances[a] < distances[b].
struct SortLess {
    const float* distances;
    bool operator()(std::uint16_t a, std::uint16_t b) const { return distances[a] < distances[b]; }
};

/// Orders triangle numbers by descending distance: a before b when distances[a] > distances[b].
struct SortGreater {
    const float* distances;
    bool operator()(std::uint16_t a, std::uint16_t b) const { return distances[a] > distances[b]; }
};

} // namespace gr
