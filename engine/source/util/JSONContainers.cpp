// The Array and Object containers of util::JSON: blocks of nodes, an Object's sorted by key.

#include "util/json/arena.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <util/JSON.h>

namespace util {

namespace {

using json::Access;
using json::BlockHeader;

// Two marks with different meanings: ARENA_BLOCK is set in a handle and says that the block itself
// lies in an arena, while BLOCK_IN_ARENA is set in a heap block's capacity field and says that the
// trees below its nodes may lie in one. A handle of 0 stands for a container without a block.
constexpr uint32_t BLOCK_IN_ARENA = Access::BLOCK_IN_ARENA;
constexpr uintptr_t ARENA_BLOCK = Access::ARENA_BLOCK;

BlockHeader* headerOf(uintptr_t handle) noexcept {
    return reinterpret_cast<BlockHeader*>(handle & ~ARENA_BLOCK);
}

JSON* nodesOf(uintptr_t handle) noexcept {
    return reinterpret_cast<JSON*>(headerOf(handle) + 1);
}

std::size_t sizeOf(uintptr_t handle) noexcept {
    return handle ? headerOf(handle)->size : 0;
}

/// The nodes a block can hold; a block of an arena cannot grow in place.
std::size_t capacityOf(uintptr_t handle) noexcept {
    if (!handle)
        return 0;
    // An arena block reports its size as its capacity, so reserving more than it holds moves it to
    // the heap. For a heap block the mask removes the flag that shares the field with the count.
    return (handle & ARENA_BLOCK) ? headerOf(handle)->size : headerOf(handle)->capacity & ~BLOCK_IN_ARENA;
}

/// Whether the block, or the trees of its nodes, lie in an arena.
bool dependsOnArena(uintptr_t handle) noexcept {
    return handle && ((handle & ARENA_BLOCK) || (headerOf(handle)->capacity & BLOCK_IN_ARENA));
}

uintptr_t newBlock(std::size_t capacity) {
    // The limit keeps the count clear of the flag stored in the same field. The memory behind the
    // header stays raw, so a node must be constructed in a slot before size may include it.
    if (capacity >= BLOCK_IN_ARENA)
        throw std::length_error("util::JSON: too many elements");
    auto* header = static_cast<BlockHeader*>(::operator new(sizeof(BlockHeader) + capacity * sizeof(JSON)));
    header->size = 0;
    header->capacity = static_cast<uint32_t>(capacity);
    return reinterpret_cast<uintptr_t>(header);
}

void freeBlock(uintptr_t handle) noexcept {
    if (handle && !(handle & ARENA_BLOCK))
        ::operator delete(headerOf(handle));
}

/// Destroys a node whose storage goes with its block. Its object base has nothing to do unless someone made
/// a weak reference to it, so the destructor proper runs only then.
void destroyNode(JSON& node) noexcept {
    if (node.weakBlockCount() != 0) {
        node.JSON::~JSON();
    } else {
        Access::release(node);
    }
}

/// Destroys every node of the block, which stays with no nodes.
void destroyAll(uintptr_t handle) noexcept {
    if (!handle)
        return;
    JSON* nodes = nodesOf(handle);
    BlockHeader* header = headerOf(handle);
    for (uint32_t i = 0; i < header->size; ++i)
        destroyNode(nodes[i]);
    header->size = 0;
}

/// A heap block of `capacity` holding the nodes of `handle` moved as they stand (keys included); the old
/// block is given back unless it lies in an arena.
uintptr_t regrow(uintptr_t handle, std::size_t capacity) {
    // Allocation comes before the first move: if it throws, the old block and its nodes are
    // unchanged. The capacity must be at least the current size, which ensureRoom and reserve see
    // to.
    const uintptr_t fresh = newBlock(capacity);
    if (!handle)
        return fresh;
    const std::size_t size = sizeOf(handle);
    JSON* from = nodesOf(handle);
    JSON* to = nodesOf(fresh);
    for (std::size_t i = 0; i < size; ++i) {
        Access::relocate(*Access::construct(to + i, 0, JSON::TYPE_NULL), from[i]);
        destroyNode(from[i]);
    }
    headerOf(fresh)->size = static_cast<uint32_t>(size);
    // Moved nodes may still point at blocks in the arena, so the heap block inherits the mark.
    // Without it takeBlock would hand the block over as independent.
    if (dependsOnArena(handle))
        headerOf(fresh)->capacity |= BLOCK_IN_ARENA;
    // An arena block is not freed below and stays in memory, so a size of zero records that its
    // nodes have gone.
    headerOf(handle)->size = 0;
    freeBlock(handle);
    return fresh;
}

/// Makes room for `extra` more nodes at the end.
void ensureRoom(uintptr_t& handle, std::size_t extra) {
    const std::size_t size = sizeOf(handle);
    if (size + extra <= capacityOf(handle) && !(handle & ARENA_BLOCK))
        return;
    // Doubling keeps repeated appends cheap: a container filled one by one gets blocks of 4, 8 and
    // 16, while 10 more nodes on top of 4 ask for 14. An arena block of 3 nodes that needs one
    // more moves to a heap block of 6. If regrow throws, handle keeps its old block.
    handle = regrow(handle, std::max({size + extra, size * 2, std::size_t{4}}));
}

/// A new keyless Null node at `index`, later nodes moved up by one.
JSON* insertNode(uintptr_t& handle, std::size_t index) {
    ensureRoom(handle, 1);
    JSON* nodes = nodesOf(handle);
    BlockHeader* header = headerOf(handle);
    const std::size_t size = header->size;
    Access::construct(nodes + size, 0, JSON::TYPE_NULL);
    // Moving from the back keeps a node from being overwritten before it has moved: for size 3 and
    // index 1, node 2 goes to 3, then 1 to 2. Relocation empties its source, which leaves slot 1
    // free for the caller.
    for (std::size_t i = size; i > index; --i)
        Access::relocate(nodes[i], nodes[i - 1]);
    header->size = static_cast<uint32_t>(size + 1);
    return nodes + index;
}

/// Erases the nodes from `first` up to `last`, later nodes moved down.
void eraseNodes(uintptr_t handle, std::size_t first, std::size_t last) noexcept {
    if (first >= last)
        return;
    JSON* nodes = nodesOf(handle);
    BlockHeader* header = headerOf(handle);
    const std::size_t size = header->size;
    // The erased nodes give up their values and keys before others are moved onto them, because
    // relocation overwrites key bits without freeing an owned key. For size 5, first 1 and last 3,
    // nodes 1 and 2 are released, 3 and 4 move into their places, and slots 3 and 4 are destroyed,
    // leaving size 3.
    for (std::size_t i = first; i < last; ++i)
        Access::release(nodes[i]);
    for (std::size_t i = last; i < size; ++i)
        Access::relocate(nodes[i - (last - first)], nodes[i]);
    for (std::size_t i = size - (last - first); i < size; ++i)
        destroyNode(nodes[i]);
    header->size = static_cast<uint32_t>(size - (last - first));
}

/// A heap block holding deep copies of the `count` nodes at `from` (their keys too when `keys`).
uintptr_t copyNodes(const JSON* from, std::size_t count, bool keys) {
    if (count == 0)
        return 0;
    const uintptr_t fresh = newBlock(count);
    JSON* to = nodesOf(fresh);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            JSON* node = Access::construct(to + i, 0, JSON::TYPE_NULL);
            // The size grows with each constructed node, before the key and value copies that may
            // throw, so the cleanup below destroys exactly the nodes that exist.
            headerOf(fresh)->size = static_cast<uint32_t>(i + 1);
            if (keys)
                Access::attachKey(*node, Access::key(from[i]));
            Access::copy(*node, from[i]);
        }
    } catch (...) {
        destroyAll(fresh);
        freeBlock(fresh);
        throw;
    }
    return fresh;
}

/// Takes the block of `other` when it depends on no arena; copies it (and empties `other`) otherwise.
uintptr_t takeBlock(uintptr_t& other, bool keys) noexcept {
    if (!dependsOnArena(other)) {
        const uintptr_t taken = other;
        other = 0;
        return taken;
    }
    // Here `other` keeps its emptied block, and its owner still has to free it. Since the function
    // is noexcept, a failed allocation during the copy ends the program.
    const uintptr_t copied = copyNodes(nodesOf(other), sizeOf(other), keys);
    destroyAll(other);
    return copied;
}

void swapBlocks(uintptr_t& a, uintptr_t& b, bool keys) noexcept {
    if (!dependsOnArena(a) && !dependsOnArena(b)) {
        std::swap(a, b);
        return;
    }
    // A block of a parsed tree must not leave it: exchange independent copies.
    uintptr_t fromA = takeBlock(a, keys);
    uintptr_t fromB = takeBlock(b, keys);
    // Each handle is now 0 or refers to an emptied block that takeBlock left behind; such a heap
    // block would leak if the handle were overwritten first.
    destroyAll(a);
    freeBlock(a);
    destroyAll(b);
    freeBlock(b);
    a = fromB;
    b = fromA;
}

} // namespace

// --- Elements ---

JSON::Elements::Elements(std::initializer_list<JSON> values)
    : m_block(copyNodes(values.begin(), values.size(), false)) {}

JSON::Elements::Elements(size_type count, const JSON& value) {
    reserve(count);
    for (size_type i = 0; i < count; ++i)
        push_back(value);
}

JSON::Elements::Elements(const std::vector<JSON>& values)
    : m_block(copyNodes(values.data(), values.size(), false)) {}

JSON::Elements::Elements(const Elements& other) : m_block(copyNodes(other.data(), other.size(), false)) {}

JSON::Elements::Elements(Elements&& other) noexcept : m_block(takeBlock(other.m_block, false)) {}

JSON::Elements& JSON::Elements::operator=(const Elements& other) {
    if (this != &other) {
        Elements copy(other);
        std::swap(m_block, copy.m_block); // the old block goes with the copy
    }
    return *this;
}

JSON::Elements& JSON::Elements::operator=(Elements&& other) noexcept {
    if (this != &other) {
        Elements taken(std::move(other));
        // The old block, even one in an arena, goes to a local that ends in this scope, so a plain
        // swap of handles is enough and swapBlocks is not needed.
        std::swap(m_block, taken.m_block);
    }
    return *this;
}

JSON::Elements::~Elements() {
    destroyAll(m_block);
    freeBlock(m_block);
}

JSON::Elements::operator std::vector<JSON>() const {
    return std::vector<JSON>(begin(), end());
}

JSON::Elements::size_type JSON::Elements::capacity() const noexcept {
    return capacityOf(m_block);
}

JSON& JSON::Elements::at(size_type index) {
    if (index >= size())
        throw std::out_of_range("util::JSON::Elements::at");
    return data()[index];
}

const JSON& JSON::Elements::at(size_type index) const {
    if (index >= size())
        throw std::out_of_range("util::JSON::Elements::at");
    return data()[index];
}

void JSON::Elements::reserve(size_type count) {
    if (count > capacityOf(m_block))
        m_block = regrow(m_block, count);
}

void JSON::Elements::resize(size_type count) {
    const size_type size = this->size();
    if (count < size) {
        eraseNodes(m_block, count, size);
        return;
    }
    // Room is made once for the whole growth, so the appendSlot calls below do not regrow the
    // block; the added elements are Null.
    if (count > size)
        ensureRoom(m_block, count - size);
    for (size_type i = size; i < count; ++i)
        appendSlot();
}

void JSON::Elements::clear() noexcept {
    destroyAll(m_block);
}

JSON* JSON::Elements::appendSlot() {
    ensureRoom(m_block, 1);
    BlockHeader* header = headerOf(m_block);
    JSON* node = Access::construct(nodesOf(m_block) + header->size, 0, TYPE_NULL);
    ++header->size;
    return node;
}

JSON* JSON::Elements::insertSlot(size_type index) {
    return insertNode(m_block, index);
}

void JSON::Elements::push_back(const JSON& value) {
    JSON copy(value); // first: `value` may be an element that growing the block moves
    appendSlot()->takePayload(copy);
}

void JSON::Elements::push_back(JSON&& value) {
    JSON taken(std::move(value));
    appendSlot()->takePayload(taken);
}

void JSON::Elements::pop_back() noexcept {
    // On an empty container size() - 1 wraps to the largest value, so first >= last holds and
    // eraseNodes returns without touching the block.
    eraseNodes(m_block, size() - 1, size());
}

JSON::Elements::iterator JSON::Elements::insert(const_iterator position, const JSON& value) {
    // The position becomes an index before the block can grow, because a pointer into the old
    // block would dangle after a regrow.
    const size_type index = static_cast<size_type>(position - data());
    JSON copy(value);
    JSON* node = insertSlot(index);
    node->takePayload(copy);
    return node;
}

JSON::Elements::iterator JSON::Elements::insert(const_iterator position, JSON&& value) {
    const size_type index = static_cast<size_type>(position - data());
    JSON taken(std::move(value));
    JSON* node = insertSlot(index);
    node->takePayload(taken);
    return node;
}

JSON::Elements::iterator JSON::Elements::erase(const_iterator position) noexcept {
    return erase(position, position + 1);
}

JSON::Elements::iterator JSON::Elements::erase(const_iterator first, const_iterator last) noexcept {
    const size_type index = static_cast<size_type>(first - data());
    eraseNodes(m_block, index, static_cast<size_type>(last - data()));
    // Erasing does not replace the block, so index now names the element after the erased range,
    // or the end when none follows.
    return data() + index;
}

void JSON::Elements::swap(Elements& other) noexcept {
    swapBlocks(m_block, other.m_block, false);
}

bool operator==(const JSON::Elements& a, const JSON::Elements& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// --- Members ---

JSON::Members::Members(std::initializer_list<value_type> members) {
    for (const value_type& member : members)
        emplace(member.first, member.second);
}

JSON::Members::Members(const Members& other) : m_block(copyNodes(other.nodes(), other.size(), true)) {}

JSON::Members::Members(Members&& other) noexcept : m_block(takeBlock(other.m_block, true)) {}

JSON::Members& JSON::Members::operator=(const Members& other) {
    if (this != &other) {
        Members copy(other);
        std::swap(m_block, copy.m_block);
    }
    return *this;
}

JSON::Members& JSON::Members::operator=(Members&& other) noexcept {
    if (this != &other) {
        Members taken(std::move(other));
        std::swap(m_block, taken.m_block);
    }
    return *this;
}

JSON::Members::~Members() {
    destroyAll(m_block);
    freeBlock(m_block);
}

// Gives the index of the key with true, or with false the index at which inserting it keeps the
// order, which insertAt relies on. It needs the nodes sorted by string_view::compare. With keys a,
// c and e, "g" sorts after the last and gives 3 at once; "d" sorts before e, then after c in the
// middle, and gives 2.
std::pair<JSON::Members::size_type, bool> JSON::Members::search(std::string_view key) const noexcept {
    const JSON* all = nodes();
    size_type high = size();
    if (high == 0)
        return {0, false};
    // Members are often added, and read, in key order: try the last one first.
    const int last = key.compare(all[high - 1].keyView());
    if (last >= 0)
        return {last == 0 ? high - 1 : high, last == 0};
    size_type low = 0;
    --high;
    while (low < high) {
        const size_type middle = low + (high - low) / 2;
        const int order = key.compare(all[middle].keyView());
        if (order == 0)
            return {middle, true};
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return {low, false};
}

JSON::Members::iterator JSON::Members::find(std::string_view key) noexcept {
    const auto [index, found] = search(key);
    return found ? iterator(nodes() + index) : end();
}

JSON::Members::const_iterator JSON::Members::find(std::string_view key) const noexcept {
    const auto [index, found] = search(key);
    return found ? const_iterator(nodes() + index) : end();
}

JSON& JSON::Members::at(std::string_view key) {
    const auto [index, found] = search(key);
    if (!found)
        throw std::out_of_range("util::JSON::Members::at");
    return nodes()[index];
}

const JSON& JSON::Members::at(std::string_view key) const {
    const auto [index, found] = search(key);
    if (!found)
        throw std::out_of_range("util::JSON::Members::at");
    return nodes()[index];
}

JSON& JSON::Members::operator[](std::string_view key) {
    const auto [index, found] = search(key);
    // A missing key is inserted with a Null value for the caller to assign. A later insertion may
    // move the node, so the reference must not be kept across one.
    return found ? nodes()[index] : insertAt(index, key);
}

JSON& JSON::Members::insertAt(size_type index, std::string_view key) {
    std::string* owned = JSON::makeOwnedKey(key); // first: `key` may be a member's
    JSON* node;
    // Until attachOwnedKey runs no node owns the string, so a failed insertion has to free it
    // here.
    try {
        node = insertNode(m_block, index);
    } catch (...) {
        JSON::deleteOwnedKey(owned);
        throw;
    }
    node->attachOwnedKey(owned);
    return *node;
}

JSON::Members::size_type JSON::Members::erase(std::string_view key) noexcept {
    const auto [index, found] = search(key);
    if (!found)
        return 0;
    eraseNodes(m_block, index, index + 1);
    return 1;
}

JSON::Members::iterator JSON::Members::erase(const_iterator position) noexcept {
    const auto index = static_cast<size_type>(position.node() - nodes());
    eraseNodes(m_block, index, index + 1);
    return iterator(nodes() + index);
}

void JSON::Members::clear() noexcept {
    destroyAll(m_block);
}

void JSON::Members::swap(Members& other) noexcept {
    swapBlocks(m_block, other.m_block, true);
}

bool operator==(const JSON::Members& a, const JSON::Members& b) {
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const JSON* x = a.nodes();
    const JSON* y = b.nodes();
    // Both sides are sorted by key, so equal objects have equal members at equal indices, and the
    // order of insertion does not matter.
    for (std::size_t i = 0; i < size; ++i) {
        if (Access::key(x[i]) != Access::key(y[i]) || !(x[i] == y[i]))
            return false;
    }
    return true;
}

// --- The end of a parsed tree ---

void json::Access::discardNodes(JSON* nodes, std::size_t count) noexcept {
    // This frees what the nodes own outside the arena but does not reset ordinary nodes, so they
    // must not be used as values afterwards. It recurses through discardHeapBlock into heap blocks
    // that hang below a node.
    for (std::size_t i = 0; i < count; ++i) {
        JSON& node = nodes[i];
        const uint64_t meta = node.m_meta;
        if (meta & JSON::KEY_OWNED) {
            JSON::deleteOwnedKey(reinterpret_cast<std::string*>(meta >> KEY_SHIFT));
#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
            node.m_ownedKey = nullptr; // the arena's chunks are kept for the next tree
#endif
        }
        switch (meta & TYPE_MASK) {
        case JSON::TYPE_STRING:
            // A clear low bit means that m_bits is the address of a heap std::string; with the bit
            // set there is no such string to delete.
            if (!(node.m_bits & 1))
                delete reinterpret_cast<std::string*>(node.m_bits);
            break;
        case JSON::TYPE_ARRAY:
        case JSON::TYPE_OBJECT:
            // Such a node stores the address of the Arena itself instead of a block handle, so the
            // flag must be tested before m_bits is read as a handle.
            if (meta & OWNS_ARENA) {
                delete reinterpret_cast<Arena*>(node.m_bits);
            } else {
                // Blocks of the arena are the arena's to discard.
                const auto handle = static_cast<uintptr_t>(node.m_bits);
                if (!(handle & ARENA_BLOCK))
                    discardHeapBlock(handle);
            }
            break;
        default:
            break;
        }
        if (node.weakBlockCount() != 0) {
            // Someone holds a weak reference: the object must end properly, with nothing left to free.
            node.m_bits = 0;
            node.m_meta = JSON::TYPE_NULL;
            node.JSON::~JSON();
        }
    }
}

void json::Access::discardHeapBlock(uintptr_t handle) noexcept {
    if (!handle)
        return;
    discardNodes(nodesOf(handle), sizeOf(handle));
    freeBlock(handle);
}

// --- Node helpers the containers share ---

void JSON::relocateFrom(JSON& other) noexcept {
    takePayload(other);
    // The key bits of this node are overwritten, not freed, so an owned key must be dropped
    // beforehand. Clearing them in `other` leaves the string with one owner and prevents a second
    // delete.
    m_meta = (m_meta & VALUE_MASK) | (other.m_meta & ~VALUE_MASK);
    other.m_meta &= VALUE_MASK;
#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
    m_ownedKey = other.m_ownedKey;
    other.m_ownedKey = nullptr;
#endif
}

void JSON::dropKey() noexcept {
    if (m_meta & KEY_OWNED)
        deleteOwnedKey(reinterpret_cast<std::string*>(m_meta >> KEY_SHIFT));
    m_meta &= VALUE_MASK;
#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
    m_ownedKey = nullptr;
#endif
}

void JSON::attachOwnedKey(std::string* key) noexcept {
    // The node takes over the string, whose address sits above the value bits. An earlier owned
    // key is not deleted here and must already be gone.
    m_meta = (m_meta & VALUE_MASK) | KEY_OWNED |
             static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) << KEY_SHIFT;
#ifdef ZELMAR_JSON_KEEPS_KEY_ADDRESS
    m_ownedKey = key;
#endif
}

std::string* JSON::makeOwnedKey(std::string_view key) {
    auto* owned = new std::string(key);
    // The shift in attachOwnedKey would push the top KEY_SHIFT bits of the address out of the
    // word, so an address that uses them is refused. With 54 usable bits, an address of exactly
    // 2^54 leaves 1 here and throws.
    if (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owned)) >> (64 - KEY_SHIFT)) {
        // Keys share their word with the tag bits; no address space in use reaches this far.
        delete owned;
        throw std::length_error("util::JSON: key address beyond 54 bits");
    }
    return owned;
}

void JSON::deleteOwnedKey(std::string* key) noexcept {
    delete key;
}

} // namespace util
