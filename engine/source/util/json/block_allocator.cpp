#include "util/json/block_allocator.h"

#include <algorithm>
#include <new>

namespace util::json {

namespace {

constexpr std::size_t ALIGNMENT = alignof(void*);

constexpr std::size_t alignUp(std::size_t size) {
    return (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

} // namespace

/// The header at the start of every block; the space handed out follows it.
struct block_allocator::Block {
    std::size_t size; ///< the whole block, header included
    std::size_t used; ///< bytes handed out so far, header included
    Block* next;      ///< the block taken before this one
};

block_allocator::block_allocator(std::size_t blockSize) : m_blockSize(blockSize) {}

block_allocator::~block_allocator() {
    while (m_head) {
        Block* next = m_head->next;
        ::operator delete(m_head);
        m_head = next;
    }
}

void* block_allocator::custommalloc(std::size_t size) {
    constexpr std::size_t HEADER = alignUp(sizeof(Block));
    size = alignUp(size);
    if (!m_head || m_head->size - m_head->used < size) {
        const std::size_t blockSize = std::max(m_blockSize, HEADER + size);
        m_head = new (::operator new(blockSize)) Block{blockSize, HEADER, m_head};
    }
    void* piece = reinterpret_cast<char*>(m_head) + m_head->used;
    m_head->used += size;
    return piece;
}

} // namespace util::json
