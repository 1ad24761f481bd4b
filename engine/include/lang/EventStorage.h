#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <lang/EventHandle.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <memory>
#include <utility>
#include <vector>

namespace lang::event::detail {

/// The key of a sourced event's subscribers: its id and the object it is about.
using SourcedKey = std::pair<std::int32_t, const void*>;

/// Spreads both kinds of subscriber key over 64 bits, so that a table of 2^n slots may take the top n.
struct EventKeyHash {
    std::uint64_t operator()(std::int32_t id) const noexcept {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15u;
    }
    std::uint64_t operator()(const SourcedKey& key) const noexcept {
        const auto source = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.second));
        return ((*this)(key.first) ^ source) * 0xBF58476D1CE4E5B9u;
    }
};

/// A map from event keys to lists, by open addressing with linear probing: a lookup reads one slot in
/// the usual case and never allocates. The map holds plain pointers; its owner deletes the lists and the
/// table with clear(). Built as a constant, so that it can be read before and after its owner exists.
template <class Key, class List>
class EventIndex {
public:
    constexpr EventIndex() = default;

    /// The list of `key`, or null.
    List* find(const Key& key) const noexcept {
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.list) {
                return nullptr;
            }
            if (slot.key == key) {
                return slot.list;
            }
        }
    }

    /// The list of `key`, made empty when missing.
    List& get(const Key& key) {
        if (List* list = find(key)) {
            return *list;
        }
        if (m_slots == s_none || 2 * (m_count + 1) > m_mask + 1) {
            rebuild(m_slots == s_none ? MIN_BITS : m_bits + 1);
        }
        std::unique_ptr<List> list = std::make_unique<List>();
        place(key, list.get());
        ++m_count;
        return *list.release();
    }

    /// Takes the list of `key` out of the map; null when there is none.
    std::unique_ptr<List> take(const Key& key) noexcept {
        std::size_t hole = home(key);
        while (m_slots[hole].list && !(m_slots[hole].key == key)) {
            hole = (hole + 1) & m_mask;
        }
        std::unique_ptr<List> taken(m_slots[hole].list);
        if (!taken) {
            return taken;
        }
        m_slots[hole] = Slot{};
        --m_count;
        // Closes the gap: a later entry moves into it when the gap lies on its probe path.
        for (std::size_t i = (hole + 1) & m_mask; m_slots[i].list; i = (i + 1) & m_mask) {
            if (((i - home(m_slots[i].key)) & m_mask) >= ((i - hole) & m_mask)) {
                m_slots[hole] = m_slots[i];
                m_slots[i] = Slot{};
                hole = i;
            }
        }
        return taken;
    }

    /// Calls `visit(list)` for every list, in no particular order; `visit` must not change the map.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (std::size_t i = 0; m_slots != s_none && i <= m_mask; ++i) {
            if (m_slots[i].list) {
                visit(*m_slots[i].list);
            }
        }
    }

    /// Deletes every list and the table; the map is empty again.
    void clear() noexcept {
        if (m_slots == s_none) {
            return;
        }
        const std::unique_ptr<Slot[]> table(std::exchange(m_slots, s_none));
        const std::size_t size = m_mask + 1;
        *this = EventIndex();
        for (std::size_t i = 0; i < size; ++i) {
            delete table[i].list;
        }
    }

private:
    static constexpr unsigned MIN_BITS = 3;

    struct Slot {
        Key key{};
        List* list = nullptr; // null for a free slot
    };

    // The table of a map that holds nothing: two free slots, never written.
    static inline Slot s_none[2] = {};

    std::size_t home(const Key& key) const noexcept {
        return static_cast<std::size_t>(EventKeyHash()(key) >> m_shift);
    }

    void place(const Key& key, List* list) noexcept {
        std::size_t i = home(key);
        while (m_slots[i].list) {
            i = (i + 1) & m_mask;
        }
        m_slots[i] = Slot{key, list};
    }

    // Moves every entry into a new table of 2^bits slots.
    void rebuild(unsigned bits) {
        Slot* const table = new Slot[std::size_t{1} << bits]();
        const std::unique_ptr<Slot[]> old(m_slots == s_none ? nullptr : m_slots);
        const std::size_t oldSize = m_mask + 1;
        m_slots = table;
        m_bits = bits;
        m_shift = 64 - bits;
        m_mask = (std::size_t{1} << bits) - 1;
        for (std::size_t i = 0; old && i < oldSize; ++i) {
            if (old[i].list) {
                place(old[i].key, old[i].list);
            }
        }
    }

    Slot* m_slots = s_none; // owned unless s_none
    std::size_t m_mask = 1;
    unsigned m_shift = 63;
    unsigned m_bits = 1;
    std::size_t m_count = 0;
};

template <class Key, class Sig>
class EventStorage;

/// The subscribers of every event of one kind (told apart by Key) and one signature: a process-wide
/// map from the event's key to its subscriber records in subscription order. Main thread only.
///
/// An entry is made by the first subscription and then stays, empty when nobody listens, until
/// endSubscriptions() drops it. The storage is built on first subscription and destroyed at process
/// exit; links that outlive it find their records gone, and deliveries after it find nobody.
///
/// A record knows its place in its list, so that ending a subscription takes constant time: the place is
/// left empty, and the list is closed up once three places in four are empty and no delivery runs.
/// Finding a list and delivering touch only constant-initialised statics, so they take no guard.
template <class Key, class... P>
class EventStorage<Key, void(P...)> {
public:
    using Handle = EventHandle<void(P...)>;

    /// The subscriber records of one event, in subscription order.
    class List {
    public:
        /// The number of subscribers.
        std::size_t size() const noexcept { return m_live; }

        /// True when nobody is subscribed.
        bool empty() const noexcept { return m_live == 0; }

    private:
        friend class EventStorage;

        bool isSparse() const noexcept { return m_records.size() > 4 * m_live; }

        // Closes up the empty places; never while a delivery runs, and never allocates.
        void compact() noexcept {
            std::size_t next = 0;
            for (std::size_t i = 0; i < m_records.size(); ++i) {
                if (m_records[i]) {
                    m_records[i]->position = next;
                    if (i != next) {
                        m_records[next] = std::move(m_records[i]);
                    }
                    ++next;
                }
            }
            m_records.resize(next); // the room is kept for the next subscribers
        }

        std::vector<Ptr<Handle>> m_records; // null where a subscription ended
        std::size_t m_live = 0;             // the records that are not null
        bool m_queued = false;              // waits in m_sparse to be closed up
    };

    /// The storage of this kind and signature.
    static EventStorage& instance() {
        static EventStorage storage;
        return storage;
    }

    EventStorage(const EventStorage&) = delete;
    EventStorage& operator=(const EventStorage&) = delete;

    /// The subscriber list of `key`, or null when it has none. Never allocates.
    static List* find(const Key& key) noexcept { return s_index.find(key); }

    /// The subscriber list of `key`, made empty when missing.
    List& get(const Key& key) { return s_index.get(key); }

    /// Appends a record holding a copy of `callable` to `list` and returns its connected link.
    /// `list` must be a list of this storage.
    template <class F>
    Ptr<Link> subscribe(List& list, F&& callable) {
        Ptr<Link> link(new Subscription(list, std::function<void(P...)>(std::forward<F>(callable))));
        link->connect();
        return link;
    }

    /// Ends every subscription of `key` at once and drops its entry, for an object going away whose
    /// address may be reused: each link reads RECORD_GONE from now on and never reaches for the storage
    /// again, a delivery under way calls none of these subscribers any more, and the records are
    /// released like those of dropped links. Nothing happens when `key` has no entry.
    void endSubscriptions(const Key& key) {
        if (s_depth > 0 && m_retiredLists.size() == m_retiredLists.capacity()) {
            m_retiredLists.reserve(2 * m_retiredLists.size() + 4); // so that keeping the list cannot fail
        }
        std::unique_ptr<List> ended = s_index.take(key);
        if (!ended) {
            return;
        }
        // Every link is cut before any record is released: releasing one may drop another's link.
        for (const Ptr<Handle>& record : ended->m_records) {
            if (record) {
                destructLink(record->link);
                record->link = nullptr;
            }
        }
        ended->m_live = 0;
        List& list = *ended;
        if (s_depth > 0) {
            s_dirty = true;
            m_retiredLists.push_back(std::move(ended)); // a delivery may still walk it
        }
        // Nothing else reaches the list now, so releasing may run any code.
        for (Ptr<Handle>& record : list.m_records) {
            if (record) {
                release(std::move(record));
            }
        }
    }

    /// Calls, in order, every subscriber that `list` (which may be null) holds now and that is still
    /// subscribed when its turn comes. An exception from a subscriber ends the delivery and leaves.
    template <class... Args>
    static void deliver(const List* list, Args&... args) {
        if (!list) {
            return;
        }
        // The places present now; a subscriber added meanwhile lands after them. Outside deliveries a list
        // without subscribers has no places either.
        const std::size_t end = list->m_records.size();
        if (end == 0) {
            return;
        }
        const Delivery delivery;
        // Indexed afresh each time, since a subscriber added meanwhile may move the records.
        for (std::size_t i = 0; i < end; ++i) {
            if (const Handle* handle = list->m_records[i].get()) {
                handle->callable(args...);
            }
        }
    }

private:
    // The link that lang::event::listen hands out: it keeps the list, a copy of the callable to subscribe
    // with, and while connected the record it made.
    class Subscription final : public Link {
    public:
        Subscription(List& list, std::function<void(P...)> callable)
            : m_list(&list), m_callable(std::move(callable)) {}

        ~Subscription() override { change(DISCONNECTED); }

    protected:
        Status change(Status requested) override {
            if (requested == CONNECTED && status() == DISCONNECTED) {
                m_record = append(*m_list, *this, m_callable);
                return CONNECTED;
            }
            if (requested == DISCONNECTED && status() == CONNECTED) {
                instance().remove(*m_list, *m_record);
                m_record = nullptr;
                return DISCONNECTED;
            }
            return status();
        }

    private:
        List* m_list;
        Handle* m_record = nullptr;
        std::function<void(P...)> m_callable;
    };

    // Counts a delivery under way, also when a subscriber throws; the outermost one tidies up after
    // whatever changed meanwhile. Deliveries nest, so each puts back the depth it found, which it keeps
    // in a register rather than reading the count again after the subscribers ran.
    class Delivery {
    public:
        Delivery() noexcept : m_outer(s_depth) { s_depth = m_outer + 1; }
        ~Delivery() {
            s_depth = m_outer;
            if (m_outer == 0 && s_dirty) {
                instance().tidy();
            }
        }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

    private:
        const unsigned m_outer;
    };

    EventStorage() = default;

    // Process exit: every link still connected is cut first, so that code run by a record going away
    // never reaches into a storage being torn down.
    ~EventStorage() {
        s_index.forEach([](List& list) {
            for (const Ptr<Handle>& record : list.m_records) {
                if (record && record->link) {
                    destructLink(record->link);
                    record->link = nullptr;
                }
            }
        });
        s_index.clear();
    }

    static Handle* append(List& list, Link& link, const std::function<void(P...)>& callable) {
        Ptr<Handle> record(new Handle(&link, callable));
        Handle* const made = record.get();
        made->position = list.m_records.size();
        list.m_records.push_back(std::move(record));
        ++list.m_live;
        return made;
    }

    // Takes the record out of its list. The record is released only once the list is consistent again,
    // since destroying its callable may run arbitrary code, and only once no delivery of this storage can
    // still reach it.
    void remove(List& list, Handle& record) {
        Ptr<Handle> removed = std::move(list.m_records[record.position]);
        record.link = nullptr;
        --list.m_live;
        if (s_depth == 0) {
            // Empty places at the end go at once, so that dropping the newest subscribers first never
            // needs closing up.
            while (!list.m_records.empty() && !list.m_records.back()) {
                list.m_records.pop_back();
            }
        }
        if (list.isSparse()) {
            if (s_depth == 0) {
                list.compact();
            } else if (!list.m_queued) {
                m_sparse.push_back(&list);
                list.m_queued = true;
                s_dirty = true;
            }
        }
        release(std::move(removed));
    }

    // Releases a record that has left its list, or keeps it in m_retired while a delivery of this
    // storage runs, since that delivery may still reach it.
    void release(Ptr<Handle> record) {
        if (s_depth > 0) {
            m_retired.push_back(std::move(record));
            s_dirty = true;
        }
    }

    // Once the outermost delivery is over: closes up the lists left sparse, then releases the records
    // one by one (one may run code that subscribes or delivers again), then the lists ended meanwhile,
    // which are empty.
    void tidy() {
        s_dirty = false;
        for (List* list : m_sparse) {
            list->m_queued = false;
            if (list->isSparse()) {
                list->compact();
            }
        }
        m_sparse.clear();
        while (!m_retired.empty()) {
            const Ptr<Handle> record = std::move(m_retired.back());
            m_retired.pop_back();
        }
        m_retiredLists.clear();
    }

    static inline EventIndex<Key, List> s_index;
    static inline unsigned s_depth = 0; // the deliveries of this storage under way
    static inline bool s_dirty = false; // m_sparse, m_retired or m_retiredLists wait for tidy()

    std::vector<List*> m_sparse;                       // lists left sparse while a delivery ran
    std::vector<Ptr<Handle>> m_retired;                // records removed while a delivery ran
    std::vector<std::unique_ptr<List>> m_retiredLists; // lists ended while a delivery ran
};

} // namespace lang::event::detail
