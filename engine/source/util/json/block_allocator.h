#pragma once

#include <cstddef>

namespace util::json {

/// An arena: hands out memory from large blocks and gives it all back at once when it is destroyed. Nothing
/// is freed one by one. Each piece is aligned for pointers and 64-bit numbers (not for wider types).
class block_allocator {
public:
    /// An empty chain whose blocks will hold `blockSize` bytes (more for a larger single request).
    explicit block_allocator(std::size_t blockSize);
    /// Gives every block back.
    ~block_allocator();

    block_allocator(const block_allocator&) = delete;
    block_allocator& operator=(const block_allocator&) = delete;

    /// `size` bytes from the head block, or from a new block when the head has too little left.
    /// @throws std::bad_alloc when the system has no memory.
    void* custommalloc(std::size_t size);

private:
    struct Block;

    Block* m_head = nullptr;
    std::size_t m_blockSize;
};

} // namespace util::json
