#include <atomic>
#include <cstddef>
#include <functional>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Identifier.h>
#include <memory>
#include <mutex>

namespace lang {
namespace {

/// Every text interned in the life of the process, at the index of its handle, and an index from texts to
/// handles that readers search without a lock.
///
/// The index is an open-addressing hash table of 2 * CAPACITY slots, so it is never more than half full.
/// A slot is 0 while free; once taken it holds the handle + 1 and some bits of the text's hash, and never
/// changes again. Interning is serialised by a mutex; it writes the text into its slot of the string array,
/// then publishes the count, then the index slot, each with a release store. A reader that sees the slot
/// (acquire) thus sees the text and a count that includes the handle. Texts never move or change.
class StringTable {
public:
    StringTable();

    uint32_t count() const noexcept { return m_count.load(std::memory_order_acquire); }

    const std::string& at(uint32_t handle) const noexcept { return m_strings[handle]; }

    uint32_t solve(std::string_view text) {
        const std::size_t hash = std::hash<std::string_view>()(text);
        std::size_t free;
        const uint32_t handle = find<std::memory_order_acquire>(text, hash, free);
        return handle != NOT_FOUND ? handle : intern(text, hash);
    }

private:
    static constexpr uint32_t HANDLE_BITS = 15; // holds CAPACITY handles + 1
    static constexpr uint32_t HANDLE_MASK = (1u << HANDLE_BITS) - 1;
    static constexpr std::size_t SLOTS = 2 * std::size_t{Identifier::CAPACITY};
    static constexpr std::size_t MASK = SLOTS - 1;
    static_assert(Identifier::CAPACITY < HANDLE_MASK, "a slot holds every handle + 1");
    static_assert((SLOTS & MASK) == 0, "the slot count is a power of two");
    static constexpr uint32_t NOT_FOUND = ~uint32_t{0};

    // The top bits of the hash, placed above the handle; the low bits choose the first slot.
    static uint32_t tagOf(std::size_t hash) noexcept {
        return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> (64 - (32 - HANDLE_BITS))) << HANDLE_BITS;
    }

    /// The handle of `text` (of hash `hash`), or NOT_FOUND with `free` at the free slot that ends its probe.
    template <std::memory_order Order>
    uint32_t find(std::string_view text, std::size_t hash, std::size_t& free) const noexcept {
        const uint32_t tag = tagOf(hash);
        for (std::size_t i = hash & MASK;; i = (i + 1) & MASK) {
            const uint32_t slot = m_slots[i].load(Order);
            if (slot == 0) {
                free = i;
                return NOT_FOUND;
            }
            if ((slot & ~HANDLE_MASK) == tag && m_strings[(slot & HANDLE_MASK) - 1] == text)
                return (slot & HANDLE_MASK) - 1;
        }
    }

    uint32_t intern(std::string_view text, std::size_t hash) {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Searched again under the lock: another thread may have interned the text meanwhile.
        std::size_t i = 0;
        if (const uint32_t found = find<std::memory_order_relaxed>(text, hash, i); found != NOT_FOUND)
            return found;

        const uint32_t handle = m_count.load(std::memory_order_relaxed);
        if (handle == Identifier::CAPACITY)
            throw Exception(
                Format("Identifier table is full: all {0} entries are taken, \"{1}\" cannot be added",
                       Identifier::CAPACITY, std::string(text)));
        m_strings[handle] = text;
        m_count.store(handle + 1, std::memory_order_release);
        m_slots[i].store(tagOf(hash) | (handle + 1), std::memory_order_release);
        return handle;
    }

    std::unique_ptr<std::string[]> m_strings;
    std::unique_ptr<std::atomic<uint32_t>[]> m_slots;
    std::atomic<uint32_t> m_count{0};
    std::mutex m_mutex; // serialises interning
};

[[gnu::noinline]] StringTable::StringTable()
    : m_strings(new std::string[Identifier::CAPACITY]), m_slots(new std::atomic<uint32_t>[SLOTS]()) {}

// Inlined so that a lookup costs only the test of the guard; building the table stays out of line.
[[gnu::always_inline]] inline StringTable& getStringTable() {
    static StringTable table;
    return table;
}

} // namespace

uint32_t Identifier::solveHandle(std::string_view text) {
    return getStringTable().solve(text);
}

const std::string& Identifier::getString(uint32_t handle) {
    static const std::string empty("<>");
    const StringTable& table = getStringTable();
    return handle < table.count() ? table.at(handle) : empty;
}

uint32_t Identifier::validateHandle(uint32_t handle) {
    return handle < getStringTable().count() ? handle : EMPTY_HANDLE;
}

} // namespace lang
