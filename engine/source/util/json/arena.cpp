#include "util/json/arena.h"

#include <algorithm>
#include <new>

namespace util::json {

const std::string& KeyRecord::text() const {
    auto* const* slot = &string;
    std::string* made = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (made)
        return *made;
    auto* fresh = new std::string(view());
    // Another thread may have made it meanwhile: keep the first.
    if (__atomic_compare_exchange_n(const_cast<std::string**>(slot), &made, fresh, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
        // The arena frees it: join its list.
        auto* self = const_cast<KeyRecord*>(this);
        KeyRecord* head = __atomic_load_n(&arena->m_madeKeys, __ATOMIC_RELAXED);
        do {
            self->nextMade = head;
        } while (!__atomic_compare_exchange_n(&arena->m_madeKeys, &head, self, true, __ATOMIC_RELEASE,
                                              __ATOMIC_RELAXED));
        return *fresh;
    }
    delete fresh;
    return *made;
}

// Most of a tree's bytes are nodes; strings and keys take the rest.
Arena::Arena(std::size_t firstChunk) noexcept
    : m_nodes(firstChunk), m_bytes(std::max<std::size_t>(firstChunk / 4, 256)) {}

Arena::~Arena() {
    Access::discardTop(elements);
    Access::discardTop(members);
    // Every block of nodes lies in the node region one after the other, each header giving the count it was
    // made for and the count of nodes it holds now (none once its nodes moved to the heap or were
    // destroyed).
    m_nodes.forEachChunk([](uintptr_t first, uintptr_t end) {
        while (first < end) {
            auto* header = reinterpret_cast<BlockHeader*>(first);
            Access::discardNodes(reinterpret_cast<JSON*>(header + 1), header->size);
            first += sizeof(BlockHeader) + header->capacity * sizeof(JSON);
        }
    });
    for (KeyRecord* key = m_madeKeys; key; key = key->nextMade)
        delete key->string;
}

KeyRecord* Arena::makeKey(std::string_view bytes, uint64_t prefix) {
    auto* key =
        static_cast<KeyRecord*>(m_bytes.allocate(sizeof(KeyRecord) + bytes.size(), alignof(KeyRecord)));
    key->string = nullptr;
    key->arena = this;
    key->nextMade = nullptr;
    key->prefix = prefix;
    key->size = static_cast<uint32_t>(bytes.size());
    std::memcpy(key + 1, bytes.data(), bytes.size());
    return key;
}

Arena::Region::~Region() {
    while (m_chunks) {
        Chunk* next = m_chunks->next;
        ChunkCache::give(m_chunks, m_chunks->size);
        m_chunks = next;
    }
}

void* Arena::Region::allocateSlow(std::size_t size, std::size_t alignment) {
    // A large request gets a chunk of its own, so that the current chunk's room is not lost.
    if (size + alignment > CHUNK_SIZE / 4 && m_chunks) {
        std::size_t chunkSize = HEADER + size;
        auto* chunk = static_cast<Chunk*>(ChunkCache::take(chunkSize));
        chunk->size = chunkSize;
        chunk->end = reinterpret_cast<uintptr_t>(chunk) + HEADER + size;
        chunk->next = m_chunks->next;
        m_chunks->next = chunk;
        return reinterpret_cast<char*>(chunk) + HEADER;
    }
    startChunk(size + alignment);
    return allocate(size, alignment);
}

void Arena::Region::startChunk(std::size_t size) {
    std::size_t chunkSize = std::max(m_nextChunk, HEADER + size);
    auto* chunk = static_cast<Chunk*>(ChunkCache::take(chunkSize));
    chunk->size = chunkSize;
    if (m_chunks)
        m_chunks->end = m_cursor;
    chunk->next = m_chunks;
    chunk->end = 0;
    m_chunks = chunk;
    m_nextChunk = std::max(m_nextChunk, CHUNK_SIZE);
    m_cursor = reinterpret_cast<uintptr_t>(chunk) + HEADER;
    m_end = reinterpret_cast<uintptr_t>(chunk) + chunkSize;
}

} // namespace util::json
