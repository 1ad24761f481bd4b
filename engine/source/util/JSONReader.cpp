// util::JSON::parse and parseStrict: the tokenizer hands its tokens to a builder that makes the final nodes
// straight away, in an arena that the top value owns (a scalar at the top of strict text owns none). Loose
// text with a value that has no key inside an object takes the tree path instead (the tokenizer builds a
// tree of json_value nodes, which is then converted), whose conversion stage defines what such text gives.

#include "util/json/arena.h"
#include "util/json/block_allocator.h"
#include "util/json/reader.h"
#include "util/json/tokenizer.h"
#include "util/json/vjson.h"

#include <algorithm>
#include <cstring>
#include <lang/Format.h>
#include <memory>
#include <util/JSON.h>
#include <vector>

namespace util {

namespace json {

namespace {

constexpr std::size_t TREE_ARENA_BLOCK_SIZE = 131072;
constexpr std::size_t EXCERPT_LENGTH = 80;

/// The first chunk of a parsed tree's arena, from the length of its text: the nodes of a typical document
/// take about three times the bytes of its text.
std::size_t firstChunkSize(std::size_t textSize) {
    return std::clamp<std::size_t>(textSize * 3 + 64, 256, Arena::CHUNK_SIZE);
}

/// A key's hash for the reader's cache of recent keys, from its first eight bytes (as KeyRecord::prefix
/// holds them), its size and the bytes after.
uint64_t hashKey(uint64_t prefix, std::string_view key) {
    uint64_t hash = (prefix ^ key.size() * 0x9E3779B97F4A7C15ull) * 0xFF51AFD7ED558CCDull;
    for (std::size_t i = 8; i < key.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, key.data() + i, std::min<std::size_t>(8, key.size() - i));
        hash = (hash ^ hash >> 32 ^ word) * 0xC4CEB9FE1A85EC53ull;
    }
    return hash ^ hash >> 29;
}

/// A key the reader knows, by its first eight bytes and its record.
struct KnownKey {
    uint64_t prefix;
    KeyRecord* record;
};

/// A value read but not placed yet: its payload bits, and its tag and key as a node will hold them.
struct Staged {
    uint64_t bits;
    uint64_t meta;
};

/// The values waiting for their containers to close.
class Stage {
public:
    Stage() : m_values(new Staged[INITIAL_CAPACITY]), m_end(m_values + INITIAL_CAPACITY) {}
    ~Stage() { delete[] m_values; }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    std::size_t size() const { return static_cast<std::size_t>(m_top - m_values); }
    std::size_t capacity() const { return static_cast<std::size_t>(m_end - m_values); }
    Staged* at(std::size_t index) { return m_values + index; }
    void resize(std::size_t size) { m_top = m_values + size; }
    void push(uint64_t bits, uint64_t meta) {
        if (m_top == m_end)
            grow();
        *m_top++ = Staged{bits, meta};
    }

private:
    static constexpr std::size_t INITIAL_CAPACITY = 64;

    void grow() {
        const std::size_t size = this->size();
        auto* values = new Staged[size * 2];
        std::copy(m_values, m_top, values);
        delete[] m_values;
        m_values = values;
        m_top = values + size;
        m_end = values + size * 2;
    }

    Staged* m_values;
    Staged* m_top = m_values;
    Staged* m_end;
};

const KeyRecord* keyOf(const Staged& member) {
    return reinterpret_cast<const KeyRecord*>(static_cast<uintptr_t>(member.meta >> Access::KEY_SHIFT));
}

/// Orders members by the bytes of their keys.
bool keyLess(const Staged& a, const Staged& b) {
    return KeyRecord::less(keyOf(a), keyOf(b));
}

bool sameKey(const Staged& a, const Staged& b) {
    return KeyRecord::same(keyOf(a), keyOf(b));
}

/// Builds the final nodes from the tokens: values wait on a stack until their container closes, which then
/// gets one block of exactly its nodes in the arena, an object's sorted by key with the first of equal keys
/// kept. Keys are kept once for all the members that name them (among the keys met lately; see intern). One
/// builder serves one parse at a time (start), keeping its buffers for the next.
class Builder {
public:
    /// Readies the builder for a parse into `arena`.
    void start(Arena& arena) {
        m_arena = &arena;
        m_stage.resize(0);
        m_sorting = nullptr;
        m_depth = 0;
        m_pendingKey = 0;
        m_treePath = false;
        if (m_knownKeys > 0)
            std::fill(m_keys.begin(), m_keys.end(), KnownKey{}); // their records lie in the last arena
        m_knownKeys = 0;
        m_newKeys = 0;
        m_keysToSkip = 0;
    }

    /// The bytes of the buffers the builder holds.
    std::size_t heldBytes() const {
        return m_stage.capacity() * sizeof(Staged) +
               (m_sortKeys.capacity() + m_sortScratch.capacity()) * sizeof(SortKey) +
               m_keys.capacity() * sizeof(KnownKey);
    }

    /// Whether the text has a value without a key inside an object, which the tree path must read.
    bool needsTreePath() const { return m_treePath; }

    /// The top value once the tokenizer has read the whole text: an Array or Object takes `arena`; a scalar
    /// (of strict text) leaves it, a String copied out of it.
    JSON finish(std::unique_ptr<Arena>& arena) {
        const Staged& root = *m_stage.at(0);
        const auto type = static_cast<JSON::Type>(root.meta & Access::TYPE_MASK);
        if (type == JSON::TYPE_ARRAY || type == JSON::TYPE_OBJECT)
            return Access::makeOwner(arena.release(), type, static_cast<uintptr_t>(root.bits));
        if (type == JSON::TYPE_STRING)
            return JSON(
                std::string(reinterpret_cast<const CompactString*>(root.bits & ~uint64_t{1})->view()));
        return Access::make(root.bits, root.meta & (Access::TYPE_MASK | Access::NUMBER_FORM));
    }

    // The tokens' calls are inlined into both readings, loose and strict, as into one alone. Strict text
    // gives each value in an object its key, so it never needs the tree path nor its checks.
    template <bool STRICT>
    [[gnu::always_inline]] void open(bool object) {
        if (!STRICT && (m_treePath || !keyed()))
            return;
        m_frames[m_depth++] = Frame{m_stage.size(), m_pendingKey, object};
        m_pendingKey = 0;
    }

    template <bool STRICT>
    [[gnu::always_inline]] void close(bool object) {
        if (!STRICT && m_treePath)
            return;
        const Frame frame = m_frames[--m_depth];
        Staged* first = m_stage.at(frame.start);
        std::size_t count = m_stage.size() - frame.start;
        const SortKey* order = nullptr;
        if (object)
            count = sortMembers(first, count, order);
        uintptr_t handle = 0;
        if (count > 0) {
            BlockHeader* header = m_arena->allocateBlock(count);
            auto* nodes = reinterpret_cast<JSON*>(header + 1);
            // Keys name the members of objects; those of array elements are left behind.
            const uint64_t keep = object ? ~uint64_t{0} : Access::VALUE_MASK;
            if (order) {
                // The members of a large object come from all over the stack, in the order of their keys.
                constexpr std::size_t AHEAD = 16;
                for (std::size_t i = 0; i < count; ++i) {
                    if (i + AHEAD < count)
                        __builtin_prefetch(first + order[i + AHEAD].index);
                    const Staged& member = first[order[i].index];
                    Access::construct(nodes + i, member.bits, member.meta);
                }
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    Access::construct(nodes + i, first[i].bits, first[i].meta & keep);
            }
            handle = reinterpret_cast<uintptr_t>(header) | Access::ARENA_BLOCK;
        }
        m_stage.resize(frame.start);
        const uint64_t type = object ? JSON::TYPE_OBJECT : JSON::TYPE_ARRAY;
        m_stage.push(handle, type | (handle ? Access::IN_ARENA : 0) | frame.key);
    }

    template <bool STRICT>
    [[gnu::always_inline]] void key(std::string_view text) {
        if (!STRICT && m_treePath)
            return;
        KeyRecord* record;
        if (m_keysToSkip > 0) {
            --m_keysToSkip;
            record = m_arena->makeKey(text, KeyRecord::prefixOf(text));
        } else {
            record = intern(text);
        }
        m_pendingKey = Access::keyBits(record);
    }

    // String values are written straight into the arena.
    static constexpr bool STRINGS_IN_PLACE = true;
    char* openString(std::size_t size, char*& limit) { return m_arena->openString(size, limit); }
    char* growString(char* bytes, std::size_t used, std::size_t size, char*& limit) {
        return m_arena->growString(bytes, used, size, limit);
    }
    template <bool STRICT>
    [[gnu::always_inline]] void closeString(char* bytes, std::size_t size) {
        if (!STRICT && (m_treePath || !keyed()))
            return;
        const CompactString* compact = m_arena->closeString(bytes, size);
        push(reinterpret_cast<uintptr_t>(compact) | 1, JSON::TYPE_STRING | Access::IN_ARENA);
    }

    template <bool STRICT>
    void integer(int64_t value) {
        add<STRICT>(static_cast<uint64_t>(value), JSON::TYPE_NUMBER | Access::KIND_SIGNED);
    }
    template <bool STRICT>
    void unsignedInteger(uint64_t value) {
        add<STRICT>(value, JSON::TYPE_NUMBER | Access::KIND_UNSIGNED);
    }
    template <bool STRICT>
    void real(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        add<STRICT>(bits, JSON::TYPE_NUMBER | Access::KIND_DOUBLE);
    }
    template <bool STRICT>
    void cutReal(double value, bool wholeFits, int64_t whole) {
        const JSON number = Access::cutNumber(value, wholeFits, whole);
        add<STRICT>(Access::bits(number), Access::meta(number));
    }
    template <bool STRICT>
    void wholeBelowRange() {
        const JSON number = Access::wholeBelowRange();
        add<STRICT>(Access::bits(number), Access::meta(number));
    }
    template <bool STRICT>
    void boolean(bool value) {
        add<STRICT>(value ? 1 : 0, JSON::TYPE_BOOL);
    }
    template <bool STRICT>
    void null() {
        add<STRICT>(0, JSON::TYPE_NULL);
    }

private:
    struct SortKey;

    struct Frame {
        std::size_t start; ///< the container's first value on the stack
        uint64_t key;      ///< the container's own key
        bool object;
    };

    /// Whether a value may go into the current container: inside an object it needs a key, else the tree
    /// path takes over.
    bool keyed() {
        if (m_pendingKey == 0 && m_depth > 0 && m_frames[m_depth - 1].object)
            m_treePath = true;
        return !m_treePath;
    }

    template <bool STRICT>
    void add(uint64_t bits, uint64_t meta) {
        if (STRICT || (!m_treePath && keyed()))
            push(bits, meta);
    }

    void push(uint64_t bits, uint64_t meta) {
        m_stage.push(bits, meta | m_pendingKey);
        m_pendingKey = 0;
    }

    /// The record of a key: the one made for the same bytes before, or a new one. The table of known keys
    /// grows up to a bound; beyond it, keys it does not hold get records of their own. Looking keys up pays
    /// where they repeat, and only costs in a run of new keys (a table of texts keyed by name): after
    /// NEW_KEY_RUN new keys in a row, only every KEY_SAMPLE-th key is looked up until one is found again.
    KeyRecord* intern(std::string_view text) {
        const uint64_t prefix = KeyRecord::prefixOf(text);
        const std::size_t mask = m_keys.size() - 1;
        for (std::size_t slot = hashKey(prefix, text) & mask;; slot = (slot + 1) & mask) {
            KnownKey& known = m_keys[slot];
            if (!known.record) {
                KeyRecord* record = m_arena->makeKey(text, prefix);
                if (++m_newKeys >= NEW_KEY_RUN)
                    m_keysToSkip = KEY_SAMPLE - 1;
                if (m_knownKeys * 2 >= m_keys.size() && !growKeys())
                    return record;
                // Growing moved the slots: look for a free one again.
                KnownKey* free = &known;
                if (m_keys.size() - 1 != mask)
                    free = &findFree(hashKey(prefix, text));
                *free = KnownKey{prefix, record};
                ++m_knownKeys;
                return record;
            }
            // The prefix kept beside the record spares a look at a record that does not match.
            if (known.prefix == prefix && known.record->size == text.size() &&
                (text.size() <= 8 ||
                 std::memcmp(known.record->bytes() + 8, text.data() + 8, text.size() - 8) == 0)) {
                m_newKeys = 0;
                return known.record;
            }
        }
    }

    /// Doubles the table of known keys, unless it is at its bound.
    bool growKeys() {
        if (m_keys.size() >= MAX_KNOWN_KEYS)
            return false;
        std::vector<KnownKey> old(m_keys.size() * 2);
        old.swap(m_keys);
        for (const KnownKey& known : old) {
            if (known.record)
                findFree(hashKey(known.prefix, known.record->view())) = known;
        }
        return true;
    }

    KnownKey& findFree(uint64_t hash) {
        const std::size_t mask = m_keys.size() - 1;
        std::size_t slot = hash & mask;
        while (m_keys[slot].record)
            slot = (slot + 1) & mask;
        return m_keys[slot];
    }

    /// Sorts the members by key, the first of equal keys kept; gives how many are left. They are left in
    /// their order at `first`, or, for many members, `order` gives their positions there (m_sortKeys).
    std::size_t sortMembers(Staged* first, std::size_t count, const SortKey*& order) {
        if (count < 2)
            return count;
        if (count <= 16) {
            for (std::size_t i = 1; i < count; ++i) {
                const Staged moving = first[i];
                std::size_t j = i;
                for (; j > 0 && keyLess(moving, first[j - 1]); --j)
                    first[j] = first[j - 1];
                first[j] = moving;
            }
            return static_cast<std::size_t>(std::unique(first, first + count, sameKey) - first);
        }
        bool sorted = true;
        for (std::size_t i = 1; i < count && sorted; ++i)
            sorted = keyLess(first[i - 1], first[i]);
        if (sorted)
            return count;
        // Many members: sort their keys' prefixes and positions, which then tell the order of the values.
        m_sorting = first;
        m_sortKeys.resize(count);
        uint64_t differ[3] = {};          // where the keys' first 24 bytes differ from those of the first key
        constexpr std::size_t AHEAD = 16; // the keys lie all over the arena: ask for them early
        for (std::size_t i = 0; i < count && i < AHEAD; ++i)
            __builtin_prefetch(keyOf(first[i]));
        for (std::size_t i = 0; i < count; ++i) {
            if (i + AHEAD < count) {
                const auto* ahead = reinterpret_cast<const char*>(keyOf(first[i + AHEAD]));
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + sizeof(KeyRecord) + 16); // the bytes the words read
            }
            const KeyRecord* key = keyOf(first[i]);
            const SortKey sortKey(key->prefix, key->wordAt(8), key->wordAt(16), key->size,
                                  static_cast<uint32_t>(i));
            m_sortKeys[i] = sortKey;
            differ[0] |= sortKey.prefix ^ m_sortKeys[0].prefix;
            differ[1] |= sortKey.second ^ m_sortKeys[0].second;
            differ[2] |= sortKey.third ^ m_sortKeys[0].third;
        }
        // The first byte in which some keys differ, found on the way: the sort need not look for it.
        int depth = 0;
        for (; depth < 24 && differ[depth / 8] == 0; depth += 8) {
        }
        if (depth < 24)
            depth += __builtin_clzll(differ[depth / 8]) / 8;
        m_sortScratch.resize(count);
        radixSortFrom(m_sortKeys.data(), m_sortScratch.data(), count, depth);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (kept > 0 && sameSortKey(m_sortKeys[kept - 1], m_sortKeys[i]))
                continue;
            m_sortKeys[kept++] = m_sortKeys[i];
        }
        order = m_sortKeys.data();
        return kept;
    }

    /// A member's key as the sort of a large object orders it: its first 24 bytes as three numbers, then the
    /// rest, then the member's position (the first of equal keys is kept).
    struct SortKey {
        uint64_t prefix;
        uint64_t second;
        uint64_t third;
        uint32_t size;
        uint32_t index; ///< the member's position, in m_sorting

        SortKey() {} // left unset: the buffers of keys are filled before they are read
        SortKey(uint64_t p, uint64_t s, uint64_t t, uint32_t n, uint32_t i)
            : prefix(p), second(s), third(t), size(n), index(i) {}
    };

    /// The key of a member being sorted.
    const KeyRecord* sortedKey(const SortKey& key) const { return keyOf(m_sorting[key.index]); }

    /// Orders sort keys fully: by key (the first 24 bytes, the rest, the sizes), then by position.
    bool sortKeyLess(const SortKey& a, const SortKey& b) const {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.second != b.second)
            return a.second < b.second;
        if (a.third != b.third)
            return a.third < b.third;
        if (a.size > 24 || b.size > 24) {
            const int order = KeyRecord::compareFrom(sortedKey(a), sortedKey(b), 24);
            if (order != 0)
                return order < 0;
        }
        if (a.size != b.size)
            return a.size < b.size;
        return a.index < b.index;
    }

    /// The byte at `depth` (0 to 23) of a sort key's first 24 bytes.
    static unsigned byteAt(const SortKey& key, int depth) {
        return static_cast<unsigned>(wordAt(key, depth) >> (56 - 8 * (depth % 8))) & 0xFF;
    }

    /// The word of a sort key that holds byte `depth` (0 to 23) of its first 24 bytes.
    static uint64_t wordAt(const SortKey& key, int depth) {
        return depth < 8 ? key.prefix : depth < 16 ? key.second : key.third;
    }

    /// The first byte at or after `depth` in which some of the keys differ, or 24 when they agree up to
    /// there; the keys agree before `depth`. One look at each key per word rather than per byte.
    static int firstDifference(const SortKey* keys, std::size_t count, int depth) {
        while (depth < 24) {
            const uint64_t first = wordAt(keys[0], depth);
            uint64_t differ = 0;
            for (std::size_t i = 1; i < count; ++i)
                differ |= wordAt(keys[i], depth) ^ first;
            // Bytes run from the top of the word down; those before depth agree already.
            differ &= ~uint64_t{0} >> (8 * (depth % 8));
            if (differ != 0)
                return depth - depth % 8 + __builtin_clzll(differ) / 8;
            depth += 8 - depth % 8;
        }
        return 24;
    }

    /// Sorts keys whose bytes before `depth` agree, by their bytes from `depth` on: one bucket per value of
    /// the first byte in which they differ, each sorted the same way one byte deeper; small buckets, and
    /// keys that agree in all 24 bytes, by comparison. (Comparisons of such keys, which often share long
    /// beginnings, are what made sorting slow.) `scratch` holds as many keys.
    void radixSort(SortKey* keys, SortKey* scratch, std::size_t count, int depth) const {
        if (count <= 32 || (depth = firstDifference(keys, count, depth)) == 24) {
            sortByComparison(keys, count);
            return;
        }
        radixSortFrom(keys, scratch, count, depth);
    }

    /// radixSort of keys that differ first in their byte at `depth` (24: they agree in all 24 bytes).
    void radixSortFrom(SortKey* keys, SortKey* scratch, std::size_t count, int depth) const {
        if (count <= 32 || depth == 24) {
            sortByComparison(keys, count);
            return;
        }
        std::size_t starts[257];
        distribute(keys, scratch, count, depth, starts);
        for (std::size_t b = 0; b < 256; ++b) {
            const std::size_t size = starts[b + 1] - starts[b];
            if (size > 1)
                radixSortInto(scratch + starts[b], keys + starts[b], size, depth + 1);
            else if (size == 1)
                keys[starts[b]] = scratch[starts[b]];
        }
    }

    /// radixSort of the keys at `from`, leaving them sorted at `to` (both hold `count` keys; `from` is
    /// left as scratch).
    void radixSortInto(SortKey* from, SortKey* to, std::size_t count, int depth) const {
        if (count <= 32 || (depth = firstDifference(from, count, depth)) == 24) {
            std::copy(from, from + count, to);
            sortByComparison(to, count);
            return;
        }
        std::size_t starts[257];
        distribute(from, to, count, depth, starts);
        for (std::size_t b = 0; b < 256; ++b) {
            const std::size_t size = starts[b + 1] - starts[b];
            if (size > 1)
                radixSort(to + starts[b], from + starts[b], size, depth + 1);
        }
    }

    /// Places the keys of `from` at `to` by their byte at `depth`, in order of its value, keeping the order
    /// of equal ones; the bucket of value b spans starts[b] to starts[b + 1].
    static void distribute(const SortKey* from, SortKey* to, std::size_t count, int depth,
                           std::size_t* starts) {
        std::size_t counts[256] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++counts[byteAt(from[i], depth)];
        std::size_t next[256];
        starts[0] = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            next[b] = starts[b];
            starts[b + 1] = starts[b] + counts[b];
        }
        for (std::size_t i = 0; i < count; ++i)
            to[next[byteAt(from[i], depth)]++] = from[i];
    }

    /// Sorts a few keys, or keys that agree in their first 24 bytes, by comparing them.
    void sortByComparison(SortKey* keys, std::size_t count) const {
        if (count > 32) {
            std::sort(keys, keys + count,
                      [this](const SortKey& a, const SortKey& b) { return sortKeyLess(a, b); });
            return;
        }
        for (std::size_t i = 1; i < count; ++i) {
            const SortKey moving = keys[i];
            std::size_t j = i;
            for (; j > 0 && sortKeyLess(moving, keys[j - 1]); --j)
                keys[j] = keys[j - 1];
            keys[j] = moving;
        }
    }

    /// Whether two sorted keys are the same, looked up in their records only when their first 24 bytes and
    /// sizes agree.
    bool sameSortKey(const SortKey& a, const SortKey& b) const {
        return a.prefix == b.prefix && a.second == b.second && a.third == b.third && a.size == b.size &&
               (a.size <= 24 || KeyRecord::compareFrom(sortedKey(a), sortedKey(b), 24) == 0);
    }

    static constexpr std::size_t MAX_KNOWN_KEYS = 4096; // a table that stays in the cache

    Arena* m_arena = nullptr;
    Stage m_stage;
    std::vector<SortKey> m_sortKeys;
    std::vector<SortKey> m_sortScratch;
    const Staged* m_sorting = nullptr; ///< the members of the object being sorted
    Frame m_frames[MAX_DEPTH];
    int m_depth = 0;
    uint64_t m_pendingKey = 0; ///< the key bits of a key read but not yet given to a value
    bool m_treePath = false;
    std::vector<KnownKey> m_keys = std::vector<KnownKey>(64); ///< open addressing, a power of two long
    std::size_t m_knownKeys = 0;
    static constexpr int NEW_KEY_RUN = 64;
    static constexpr int KEY_SAMPLE = 16;
    int m_newKeys = 0;    ///< the keys looked up in a row that were new
    int m_keysToSkip = 0; ///< the keys to make without looking them up
};

/// The builder of the parses on this thread, kept between them unless its buffers grew past KEPT_BYTES.
class ThreadBuilder {
public:
    static constexpr std::size_t KEPT_BYTES = std::size_t{2} << 20;

    explicit ThreadBuilder(Arena& arena) {
        if (!spareGone)
            m_builder = std::move(spare.builder);
        if (!m_builder)
            m_builder = std::make_unique<Builder>();
        m_builder->start(arena);
    }
    ~ThreadBuilder() {
        if (!spareGone && m_builder->heldBytes() <= KEPT_BYTES)
            spare.builder = std::move(m_builder);
    }
    ThreadBuilder(const ThreadBuilder&) = delete;
    ThreadBuilder& operator=(const ThreadBuilder&) = delete;

    Builder& operator*() const { return *m_builder; }
    Builder* operator->() const { return m_builder.get(); }

private:
    struct Spare {
        std::unique_ptr<Builder> builder;
        ~Spare() { spareGone = true; }
    };
    static thread_local Spare spare;
    static thread_local bool spareGone; // parses after the thread's spare went build afresh

    std::unique_ptr<Builder> m_builder;
};

thread_local ThreadBuilder::Spare ThreadBuilder::spare;
thread_local bool ThreadBuilder::spareGone = false;

/// The node and everything below it as a value (recursive; the tokenizer bounds the depth).
JSON toValue(const json_value& node) {
    switch (node.type) {
    case JSON_NULL:
        return JSON();
    case JSON_BOOL:
        return JSON(node.int_value != 0);
    case JSON_INT:
        return JSON(node.int_value);
    case JSON_UINT:
        return JSON(static_cast<uint64_t>(node.int_value));
    case JSON_FLOAT:
        return JSON(node.float_value);
    case JSON_CUT_FLOAT:
        return Access::cutNumber(node.float_value, node.whole_fits, node.whole_part);
    case JSON_WHOLE_BELOW_RANGE:
        return Access::wholeBelowRange();
    case JSON_STRING:
        return JSON(std::string(node.string_value, node.string_length));
    case JSON_ARRAY: {
        JSON::Elements elements;
        for (const json_value* child = node.first_child; child; child = child->next_sibling)
            elements.push_back(toValue(*child));
        return JSON(std::move(elements));
    }
    case JSON_OBJECT: {
        JSON::Members members;
        for (const json_value* child = node.first_child; child; child = child->next_sibling) {
            if (!child->name) {
                const std::string name = node.name ? std::string(node.name, node.name_length) : std::string();
                throw JSON::ParseError(lang::Format(
                    "Parsing JSON failed!\nReason: Object \"{0}\" contains value without key", name));
            }
            // The first member of a key wins; later ones are not even converted.
            const std::string_view key(child->name, child->name_length);
            if (!members.contains(key))
                members.emplace(key, toValue(*child));
        }
        return JSON(std::move(members));
    }
    }
    return JSON();
}

/// Up to 80 bytes of `text` from `offset` on, ending before the first line break or zero byte.
std::string excerpt(const std::string& text, std::size_t offset) {
    const std::size_t last = std::min(text.size(), offset + EXCERPT_LENGTH);
    std::size_t end = offset;
    while (end < last && text[end] != '\n' && text[end] != '\r' && text[end] != '\0')
        ++end;
    return text.substr(offset, end - offset);
}

[[noreturn]] void throwParseError(const std::string& text, std::size_t start, const char* source,
                                  const char* position, const char* reason, int line) {
    const std::size_t offset = start + static_cast<std::size_t>(position - source);
    line +=
        static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
    throw JSON::ParseError(line, reason, excerpt(text, offset));
}

} // namespace

JSON parseByTree(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string::npos)
        return JSON();
    const char* source = text.c_str() + start;
    block_allocator arena(TREE_ARENA_BLOCK_SIZE);
    const char* errorPosition = nullptr;
    const char* reason = nullptr;
    int line = 0;
    const json_value* root =
        json_parse(source, text.c_str() + text.size(), &errorPosition, &reason, &line, &arena);
    if (!root)
        throwParseError(text, start, source, errorPosition, reason, line);
    return toValue(*root);
}

namespace {

/// The value of `text`, whose first non-blank byte is at `start`, read loose or strict.
template <bool STRICT>
JSON read(const std::string& text, std::size_t start) {
    const char* source = text.c_str() + start;
    auto arena = std::make_unique<Arena>(firstChunkSize(text.size() - start));
    arena->textSize = text.size() - start;
    const ThreadBuilder builder(*arena);
    Tokenizer<Builder, STRICT> tokenizer(*builder);
    if (!tokenizer.run(source, text.c_str() + text.size()))
        throwParseError(text, start, source, tokenizer.errorPosition(), tokenizer.errorReason(),
                        tokenizer.errorLine());
    // Only loose text may hold a value without a key in an object.
    if (!STRICT && builder->needsTreePath())
        return parseByTree(text);
    return builder->finish(arena);
}

} // namespace

} // namespace json

JSON& JSON::parse(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string::npos)
        return *this = JSON();
    JSON root = json::read<false>(text, start);
    return *this = std::move(root);
}

JSON& JSON::parseStrict(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string::npos) {
        const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        throw ParseError(1 + lines, json::reason::EMPTY, "");
    }
    JSON root = json::read<true>(text, start);
    return *this = std::move(root);
}

} // namespace util
