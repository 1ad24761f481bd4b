#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <lang/EventHandle.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lang::event::detail {

/// The key of a sourced event's subscribers: its id and the object it is about.
using SourcedKey = std::pair<std::int32_t, const void*>;

/// Hashes both kinds of subscriber key.
struct EventKeyHash {
    std::size_t operator()(std::int32_t id) const noexcept { return std::hash<std::int32_t>()(id); }
    std::size_t operator()(const SourcedKey& key) const noexcept {
        return std::hash<const void*>()(key.second) ^
               (static_cast<std::size_t>(key.first) * 0x9E3779B97F4A7C15u);
    }
};

template <class Key, class Sig>
class EventStorage;

/// The subscribers of every event of one kind (told apart by Key) and one signature: a process-wide
/// map from the event's key to its subscriber records in subscription order. Main thread only.
///
/// An entry is made by the first subscription and then stays, empty when nobody listens, until
/// endSubscriptions() drops it. The map is built on first use and destroyed at process exit; links that
/// outlive it find their records gone.
template <class Key, class... P>
class EventStorage<Key, void(P...)> {
public:
    using Handle = EventHandle<void(P...)>;
    using List = std::vector<Ptr<Handle>>;

    /// The storage of this kind and signature.
    static EventStorage& instance() {
        static EventStorage storage;
        return storage;
    }

    /// The subscriber list of `key`, or null when it has none yet. Never allocates.
    List* find(const Key& key) {
        auto entry = m_lists.find(key);
        return entry == m_lists.end() ? nullptr : &entry->second;
    }

    /// The subscriber list of `key`, made empty when missing.
    List& get(const Key& key) { return m_lists[key]; }

    /// Appends a record holding a copy of `callable` to `list` and returns its connected link.
    /// `list` must be a list of this storage.
    template <class F>
    Ptr<Link> subscribe(List& list, F&& callable) {
        Ptr<Link> link(new Link(
            [storage = this, list = &list, function = std::function<void(P...)>(std::forward<F>(callable))](
                Link& self, Link::Status requested) {
                if (requested == Link::CONNECTED && self.status() == Link::DISCONNECTED) {
                    list->push_back(Ptr<Handle>(new Handle(&self, function)));
                    return Link::CONNECTED;
                }
                if (requested == Link::DISCONNECTED && self.status() == Link::CONNECTED) {
                    storage->remove(*list, &self);
                    return Link::DISCONNECTED;
                }
                return self.status();
            }));
        link->connect();
        return link;
    }

    /// Ends every subscription of `key` at once and drops its entry, for an object going away whose
    /// address may be reused: each link reads RECORD_GONE from now on and never reaches for the storage
    /// again, a delivery under way calls none of these subscribers any more, and the records are
    /// released like those of dropped links. Nothing happens when `key` has no entry.
    void endSubscriptions(const Key& key) {
        auto entry = m_lists.find(key);
        if (entry == m_lists.end()) {
            return;
        }
        List ended = std::move(entry->second);
        m_lists.erase(entry);
        // Every link is cut before any record is released: releasing one may drop another's link.
        for (const Ptr<Handle>& record : ended) {
            destructLink(record->link);
            record->link = nullptr;
        }
        for (Ptr<Handle>& record : ended) {
            release(std::move(record));
        }
    }

    /// Calls, in order, every subscriber that `list` (which may be null) holds now and that is still
    /// subscribed when its turn comes. An exception from a subscriber ends the delivery and leaves.
    template <class... Args>
    void deliver(const List* list, Args&... args) {
        if (!list || list->empty()) {
            return;
        }
        const Snapshot snapshot(*this, *list);
        for (std::size_t i = snapshot.begin; i < snapshot.end; ++i) {
            // Indexed afresh each time: a nested delivery may have moved the stack.
            const Handle& handle = *m_snapshots[i];
            if (handle.link) {
                handle.callable(args...);
            }
        }
    }

private:
    // The records of one delivery, as its list holds them when it starts, on a stack shared with the
    // deliveries nested in it, so that once the stack has grown to the deepest nesting, delivering
    // allocates nothing. The stack holds plain pointers: a record that leaves its list while a delivery
    // of this storage runs is kept alive in m_retired until the outermost delivery ends.
    struct Snapshot {
        Snapshot(EventStorage& owner, const List& list)
            : storage(owner), begin(owner.m_snapshots.size()), end(begin + list.size()) {
            for (const Ptr<Handle>& record : list) {
                storage.m_snapshots.push_back(record.get());
            }
        }
        ~Snapshot() {
            storage.m_snapshots.resize(begin);
            if (begin == 0) {
                storage.releaseRetired();
            }
        }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        EventStorage& storage;
        const std::size_t begin;
        const std::size_t end;
    };

    EventStorage() = default;

    // Takes the link's record out of the list; a link has at most one. The record is released only
    // once the list is consistent again, since destroying its callable may run arbitrary code, and
    // only once no delivery of this storage can still reach it.
    void remove(List& list, const Link* link) {
        auto position = std::find_if(list.begin(), list.end(),
                                     [link](const Ptr<Handle>& handle) { return handle->link == link; });
        if (position == list.end()) {
            return;
        }
        Ptr<Handle> record = std::move(*position);
        list.erase(position);
        record->link = nullptr;
        release(std::move(record));
    }

    // Releases a record that has left its list, or keeps it in m_retired while a delivery of this
    // storage runs, since that delivery may still reach it.
    void release(Ptr<Handle> record) {
        if (!m_snapshots.empty()) {
            m_retired.push_back(std::move(record));
        }
    }

    // Released one by one: a record released here may run code that subscribes or delivers again.
    void releaseRetired() {
        while (!m_retired.empty()) {
            const Ptr<Handle> record = std::move(m_retired.back());
            m_retired.pop_back();
        }
    }

    std::unordered_map<Key, List, EventKeyHash> m_lists;
    std::vector<Handle*> m_snapshots; // the records of the deliveries under way, outermost first
    List m_retired;                   // records removed while a delivery runs
};

} // namespace lang::event::detail
