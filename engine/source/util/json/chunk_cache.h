#pragma once

#include <cstddef>

namespace util::json {

/// The large blocks of parsed trees that are gone, kept per thread for the trees parsed next. Freed to the
/// C library, they would be handed back to the kernel at once, and the next parse would fault every page
/// in again; kept, they are already mapped. Each thread keeps at most MAX_BYTES; what does not fit is freed.
class ChunkCache {
public:
    /// The size of an arena's usual chunk, kept and reused as it is.
    static constexpr std::size_t CHUNK_SIZE = 64 * 1024;
    /// The most a thread keeps.
    static constexpr std::size_t MAX_BYTES = std::size_t{8} << 20;
    /// The most blocks of other sizes (a large array's) a thread keeps.
    static constexpr std::size_t MAX_OTHER_BLOCKS = 16;

    /// A block of at least `size` bytes: a kept one, at most twice that size, or a new one. Sets `size` to
    /// the block's size, which give wants back.
    /// @throws std::bad_alloc when the system has no memory.
    static void* take(std::size_t& size);
    /// Keeps `block` of `size` bytes (as take gave it) for this thread, or frees it.
    static void give(void* block, std::size_t size) noexcept;
    /// Frees every block this thread keeps.
    static void release() noexcept;
    /// The bytes this thread keeps.
    static std::size_t keptBytes() noexcept;
};

} // namespace util::json
