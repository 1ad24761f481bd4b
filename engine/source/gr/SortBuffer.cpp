#include <algorithm>
#include <gr/SortBuffer.h>

namespace gr {

void SortBuffer::reset(int shortCount, int floatCount) {
    const std::size_t floatBytes = sizeof(float) * static_cast<std::size_t>(std::max(floatCount, 0));
    const std::size_t shortBytes = sizeof(std::uint16_t) * static_cast<std::size_t>(std::max(shortCount, 0));
    // Kept at least one byte long so that both pointers are always valid, also for empty runs.
    data.resize(std::max<std::size_t>(floatBytes + shortBytes, 1));
    distances = reinterpret_cast<float*>(data.data());
    triangleOrder = reinterpret_cast<std::uint16_t*>(data.data() + floatBytes);
}

} // namespace gr
