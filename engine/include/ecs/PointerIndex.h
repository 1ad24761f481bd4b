#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ecs {

/// A map from object addresses to values, by open addressing with linear probing: a look-up, an insert and
/// an erase read one or two neighbouring slots in the usual case and allocate nothing once the table has
/// grown to the number of keys it holds at most. For the indexes that systems and draw lists keep of their
/// members, which a large scene joins and leaves by the hundred thousand.
///
/// Pointers into the table (from find and tryEmplace) stay valid until the next insert or erase. The key
/// null is not allowed. Main thread only, as its owners.
template <class Key, class Value>
class PointerIndex {
public:
    /// The value of `key`, or null.
    Value* find(const Key* key) {
        if (m_size == 0) {
            return nullptr;
        }
        for (std::size_t i = home(key);; i = next(i)) {
            if (m_slots[i].key == key) {
                return &m_slots[i].value;
            }
            if (!m_slots[i].key) {
                return nullptr;
            }
        }
    }

    /// Adds `key` with `value` unless it is there already; either way its value, and whether it was added.
    std::pair<Value*, bool> tryEmplace(const Key* key, Value value) {
        if (4 * (m_size + 1) > 3 * m_slots.size()) {
            grow();
        }
        std::size_t i = home(key);
        for (; m_slots[i].key; i = next(i)) {
            if (m_slots[i].key == key) {
                return {&m_slots[i].value, false};
            }
        }
        m_slots[i].key = key;
        m_slots[i].value = std::move(value);
        ++m_size;
        return {&m_slots[i].value, true};
    }

    /// Removes `key` and its value; true when it was there.
    bool erase(const Key* key) {
        if (m_size == 0) {
            return false;
        }
        std::size_t hole = home(key);
        for (; m_slots[hole].key != key; hole = next(hole)) {
            if (!m_slots[hole].key) {
                return false;
            }
        }
        // The keys after the hole that would no longer be found past it move back into it.
        for (std::size_t i = next(hole); m_slots[i].key; i = next(i)) {
            const std::size_t wanted = home(m_slots[i].key);
            const bool reachesHole =
                hole <= i ? (wanted <= hole || wanted > i) : (wanted <= hole && wanted > i);
            if (reachesHole) {
                m_slots[hole] = std::move(m_slots[i]);
                hole = i;
            }
        }
        m_slots[hole] = Slot();
        --m_size;
        return true;
    }

    /// Removes every key; the table keeps its size.
    void clear() {
        for (Slot& slot : m_slots) {
            slot = Slot();
        }
        m_size = 0;
    }

    std::size_t size() const { return m_size; }

private:
    struct Slot {
        const Key* key = nullptr;
        Value value{};
    };

    std::size_t home(const Key* key) const {
        // Fibonacci hashing: neighbouring addresses land far apart.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        const std::size_t size = old.empty() ? 16 : 2 * old.size();
        m_slots = std::vector<Slot>(size);
        m_shift = 64;
        for (std::size_t s = size; s > 1; s /= 2) {
            --m_shift;
        }
        m_size = 0;
        for (Slot& slot : old) {
            if (slot.key) {
                tryEmplace(slot.key, std::move(slot.value));
            }
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    unsigned m_shift = 64;
};

} // namespace ecs
