#pragma once

// The storage of util::JSON that its public header leaves out: the arena of a parsed tree, the compact
// strings and keys kept in it, and the access that the reader and the writer need to the nodes.

#include "util/json/chunk_cache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <util/JSON.h>

namespace util::json {

/// A String of a parsed tree: its size, then its bytes (no terminating zero). The node points to it with
/// bit 0 set.
struct CompactString {
    uint32_t size;

    const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    std::string_view view() const noexcept { return {bytes(), size}; }
};

class Arena;

/// A key of a parsed tree, kept once per distinct key met nearby in the text and shared by all the member
/// nodes that name it: its bytes, their first eight as a number for quick ordering, and a std::string made
/// from them on first demand (for iteration, whose entries give the key as a std::string), which the arena
/// frees.
struct KeyRecord {
    std::string* string; ///< null until made; read and set atomically
    Arena* arena;
    KeyRecord* nextMade; ///< the arena's list of keys whose string was made
    uint64_t prefix;     ///< the first eight bytes, big-endian, zero-padded
    uint32_t size;

    const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    std::string_view view() const noexcept { return {bytes(), size}; }
    /// The std::string of the key, made by the first caller (several threads may ask at once).
    const std::string& text() const;

    /// The first eight bytes of a key, big-endian, zero-padded.
    static uint64_t prefixOf(std::string_view key) noexcept {
        if (key.size() >= 8) {
            uint64_t word;
            std::memcpy(&word, key.data(), 8);
            return __builtin_bswap64(word);
        }
        uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
        return prefix;
    }

    /// The eight bytes of the key from `offset` on as prefixOf gives them; `offset` is 8 or more.
    uint64_t wordAt(std::size_t offset) const noexcept {
        if (offset >= size)
            return 0;
        const std::size_t left = size - offset;
        uint64_t word;
        if (left >= 8) {
            std::memcpy(&word, bytes() + offset, 8);
            return __builtin_bswap64(word);
        }
        // The key's last eight bytes (it has more than eight), moved up so that those from `offset` lead.
        std::memcpy(&word, bytes() + size - 8, 8);
        return __builtin_bswap64(word) << 8 * (8 - left);
    }

    /// Orders two keys by their bytes from `offset` on, those before being equal: byte by byte as unsigned,
    /// a key that ends first coming first. (Comparing zero-padded words, then the sizes, is the same.)
    static int compareFrom(const KeyRecord* a, const KeyRecord* b, std::size_t offset) noexcept {
        const std::size_t longest = a->size > b->size ? a->size : b->size;
        for (; offset < longest; offset += 8) {
            const uint64_t x = a->wordAt(offset);
            const uint64_t y = b->wordAt(offset);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a->size < b->size ? -1 : a->size > b->size ? 1 : 0;
    }

    /// Whether `a` comes before `b` in the byte order of keys.
    static bool less(const KeyRecord* a, const KeyRecord* b) noexcept {
        if (a->prefix != b->prefix)
            return a->prefix < b->prefix;
        return a != b && compareFrom(a, b, 8) < 0;
    }
    static bool same(const KeyRecord* a, const KeyRecord* b) noexcept {
        return a == b || (a->prefix == b->prefix && a->size == b->size && compareFrom(a, b, 8) == 0);
    }
};

/// The memory of one parsed tree, handed out from large chunks and given back all at once: one region for
/// the blocks of nodes, another for compact strings and keys. The top node of the tree owns the arena and
/// finds the tree's Array or Object in it. Nothing in it is freed one by one; a part of the tree that
/// changes moves to the heap. When the arena goes, it reads its blocks of nodes in the order they lie in
/// memory, frees what their nodes own elsewhere and leaves its large chunks to the thread's ChunkCache.
class Arena {
public:
    /// The size of the chunks after the first.
    static constexpr std::size_t CHUNK_SIZE = ChunkCache::CHUNK_SIZE;

    /// An empty arena whose first chunks will hold about `firstChunk` bytes in all.
    explicit Arena(std::size_t firstChunk) noexcept;
    /// Destroys the tree (whatever of it moved to the heap included) and gives every chunk back.
    ~Arena();

    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    /// A block for `count` nodes, its header set; the caller constructs the nodes.
    BlockHeader* allocateBlock(std::size_t count) {
        auto* header =
            static_cast<BlockHeader*>(m_nodes.allocate(sizeof(BlockHeader) + count * sizeof(JSON), 8));
        header->size = static_cast<uint32_t>(count);
        header->capacity = static_cast<uint32_t>(count);
        return header;
    }

    /// Opens a compact string whose bytes are written in place: gives where they go, with room for at least
    /// `size` of them up to `limit` (often more). Nothing is taken until closeString; the string opened
    /// last may be left open, and the next one opened takes its place.
    char* openString(std::size_t size, char*& limit) {
        return m_bytes.room(sizeof(CompactString) + size, alignof(CompactString), limit) +
               sizeof(CompactString);
    }
    /// More room for the open string at `bytes`, of which `used` bytes are written: at least `size` bytes in
    /// all up to `limit`, the written ones moved along if the string must move.
    char* growString(char* bytes, std::size_t used, std::size_t size, char*& limit) {
        char* grown = openString(size, limit);
        if (grown != bytes)
            std::memcpy(grown, bytes, used);
        return grown;
    }
    /// Closes the open string at `bytes` with its first `size` bytes.
    CompactString* closeString(char* bytes, std::size_t size) {
        auto* string = reinterpret_cast<CompactString*>(bytes) - 1;
        string->size = static_cast<uint32_t>(size);
        m_bytes.take(bytes + size);
        return string;
    }

    /// A new key of these bytes, whose first eight make `prefix` (KeyRecord::prefixOf).
    KeyRecord* makeKey(std::string_view bytes, uint64_t prefix);

    /// The tree's Array or Object, as the owning node's type says.
    JSON::Elements elements;
    JSON::Members members;
    /// The size of the text the tree was read from: about the size of the text it is written as.
    std::size_t textSize = 0;

private:
    /// Chunks handed out from the end of the latest one.
    class Region {
    public:
        explicit Region(std::size_t firstChunk) noexcept : m_nextChunk(firstChunk) {}
        ~Region();

        void* allocate(std::size_t size, std::size_t alignment) {
            const uintptr_t start = (m_cursor + alignment - 1) & ~(alignment - 1);
            if (start + size > m_end)
                return allocateSlow(size, alignment);
            m_cursor = start + size;
            return reinterpret_cast<void*>(start);
        }

        /// The free bytes of the latest chunk from the first aligned to `alignment` on, at least `size` of
        /// them (in a new chunk when the latest has fewer), up to `end`; nothing is taken until take().
        char* room(std::size_t size, std::size_t alignment, char*& end) {
            uintptr_t start = (m_cursor + alignment - 1) & ~(alignment - 1);
            if (start + size > m_end) {
                startChunk(size + alignment);
                start = (m_cursor + alignment - 1) & ~(alignment - 1);
            }
            end = reinterpret_cast<char*>(m_end);
            return reinterpret_cast<char*>(start);
        }
        /// Takes the bytes of the latest room() up to `end`.
        void take(const char* end) { m_cursor = reinterpret_cast<uintptr_t>(end); }

        /// Calls `visit(first, end)` for the used bytes of each chunk.
        template <class Visit>
        void forEachChunk(Visit visit) const {
            for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next) {
                const uintptr_t first = reinterpret_cast<uintptr_t>(chunk) + HEADER;
                visit(first, chunk == m_chunks ? m_cursor : chunk->end);
            }
        }

    private:
        struct Chunk {
            Chunk* next;
            uintptr_t end;    ///< the end of the used bytes, once a later chunk took over
            std::size_t size; ///< the whole chunk, header included
        };
        static constexpr std::size_t HEADER = 32; // the chunk's header, padded for any alignment up to 16

        void* allocateSlow(std::size_t size, std::size_t alignment);
        /// Makes a new chunk of at least `size` usable bytes the latest.
        void startChunk(std::size_t size);

        Chunk* m_chunks = nullptr;
        uintptr_t m_cursor = 0;
        uintptr_t m_end = 0;
        std::size_t m_nextChunk;
    };

    Region m_nodes;
    Region m_bytes;
    friend struct KeyRecord;
    KeyRecord* m_madeKeys = nullptr; ///< changed atomically: readers on several threads may make strings
};

/// What the reader and the writer use of a node's storage.
struct Access {
    static constexpr uint64_t TYPE_MASK = JSON::TYPE_MASK;
    static constexpr uint64_t KIND_DOUBLE = JSON::KIND_DOUBLE;
    static constexpr uint64_t KIND_SIGNED = JSON::KIND_SIGNED;
    static constexpr uint64_t KIND_UNSIGNED = JSON::KIND_UNSIGNED;
    static constexpr uint64_t KIND_ROUNDED_AWAY = JSON::KIND_ROUNDED_AWAY;
    static constexpr uint64_t KIND_MASK = JSON::KIND_MASK;
    static constexpr uint64_t FRACTION_CUT = JSON::FRACTION_CUT;
    static constexpr uint64_t WHOLE_BELOW_RANGE = JSON::WHOLE_BELOW_RANGE;
    static constexpr uint64_t NUMBER_FORM = JSON::NUMBER_FORM;
    static constexpr uint64_t IN_ARENA = JSON::IN_ARENA;
    static constexpr uint64_t OWNS_ARENA = JSON::OWNS_ARENA;
    static constexpr uint64_t VALUE_MASK = JSON::VALUE_MASK;
    static constexpr int KEY_SHIFT = JSON::KEY_SHIFT;
    /// The header flag of a block whose nodes' trees may lie in an arena.
    static constexpr uint32_t BLOCK_IN_ARENA = 0x80000000u;
    /// Bit 0 of a container handle: the block lies in an arena.
    static constexpr uintptr_t ARENA_BLOCK = 1;

    /// The meta word of a member node whose key is `key`.
    static uint64_t keyBits(const KeyRecord* key) noexcept {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) << KEY_SHIFT;
    }

    /// A node with these payload bits.
    static JSON make(uint64_t bits, uint64_t meta) noexcept { return JSON(JSON::Raw{}, bits, meta); }
    /// The Number of a text with a fraction that its whole double `real` lost (JSON::cutNumber).
    static JSON cutNumber(double real, bool wholeFits, int64_t whole) noexcept {
        return JSON::cutNumber(real, wholeFits, whole);
    }
    /// The Number of a whole number read from text below -2^63 whose double is -2^63
    /// (JSON::WHOLE_BELOW_RANGE).
    static JSON wholeBelowRange() noexcept {
        constexpr double LOWEST = -0x1p63;
        uint64_t bits;
        std::memcpy(&bits, &LOWEST, sizeof bits);
        return JSON(JSON::Raw{}, bits, JSON::TYPE_NUMBER | KIND_DOUBLE | WHOLE_BELOW_RANGE);
    }
    /// Constructs a node with these payload bits at `place`.
    static JSON* construct(void* place, uint64_t bits, uint64_t meta) noexcept {
        return new (place) JSON(JSON::Raw{}, bits, meta);
    }

    /// A node owning `arena`, whose tree is the Array or Object that `handle` holds.
    static JSON makeOwner(Arena* arena, JSON::Type type, uintptr_t handle) noexcept {
        if (type == JSON::TYPE_ARRAY)
            arena->elements.m_block = handle;
        else
            arena->members.m_block = handle;
        return JSON(JSON::Raw{}, reinterpret_cast<uintptr_t>(arena),
                    static_cast<uint64_t>(type) | OWNS_ARENA);
    }

    /// Frees what a tree's top container owns outside the arena and leaves it empty; its nodes and blocks
    /// in the arena are the arena's to discard.
    template <class Container>
    static void discardTop(Container& container) noexcept {
        if (!(container.m_block & ARENA_BLOCK))
            discardHeapBlock(container.m_block);
        container.m_block = 0;
    }
    /// Frees what the nodes of a block of an arena own outside the arena; nothing is written to them, but
    /// that a node someone holds a weak reference to is destroyed properly.
    static void discardNodes(JSON* nodes, std::size_t count) noexcept;
    /// Frees a heap block of a parsed tree and what its nodes own outside the arena.
    static void discardHeapBlock(uintptr_t handle) noexcept;

    /// Moves everything of `from`, its key included, into `to`, a keyless Null; `from` becomes one.
    static void relocate(JSON& to, JSON& from) noexcept { to.relocateFrom(from); }
    /// Gives up everything a node owns, its key included, and leaves it a keyless Null.
    static void release(JSON& node) noexcept {
        node.reset();
        node.dropKey();
    }
    /// Gives a keyless node its own copy of `key`.
    static void attachKey(JSON& node, std::string_view key) { node.attachOwnedKey(JSON::makeOwnedKey(key)); }
    /// Makes a Null node a deep copy of `from`, keeping its key.
    static void copy(JSON& node, const JSON& from) { node.copyFrom(from); }

    static uint64_t meta(const JSON& node) noexcept { return node.m_meta; }
    static uint64_t bits(const JSON& node) noexcept { return node.m_bits; }
    static std::string_view string(const JSON& node) noexcept {
        const uint64_t word = __atomic_load_n(&node.m_bits, __ATOMIC_ACQUIRE);
        if (word & 1)
            return reinterpret_cast<const CompactString*>(word & ~uint64_t{1})->view();
        return *reinterpret_cast<const std::string*>(word);
    }
    static std::string_view key(const JSON& node) noexcept { return node.keyView(); }
    /// The key of a member node as the writer reads it (no thread may be changing the tree).
    static std::string_view keyOfMember(const JSON& node) noexcept {
        const auto key = static_cast<uintptr_t>(node.m_meta >> KEY_SHIFT);
        if (node.m_meta & JSON::KEY_OWNED)
            return *reinterpret_cast<const std::string*>(key);
        return reinterpret_cast<const KeyRecord*>(key)->view();
    }
    /// The text size of the tree a node owns, or 0.
    static std::size_t textSize(const JSON& node) noexcept {
        return (node.m_meta & OWNS_ARENA) ? reinterpret_cast<const Arena*>(node.m_bits)->textSize : 0;
    }
    static double real(const JSON& node) noexcept { return node.realForm(); }
    static int64_t integer(const JSON& node) noexcept { return node.integerForm(); }
    static const JSON::Elements& elements(const JSON& node) noexcept { return node.elements(); }
    static const JSON::Members& members(const JSON& node) noexcept { return node.members(); }
    static const JSON* nodes(const JSON::Members& members) noexcept { return members.nodes(); }
};

} // namespace util::json
