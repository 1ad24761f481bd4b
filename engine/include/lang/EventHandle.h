#pragma once

#include <cstddef>
#include <functional>
#include <lang/EventLink.h>
#include <lang/Object.h>
#include <utility>

namespace lang::event::detail {

/// One subscriber of an event: the callable and the link that owns the subscription.
template <class Sig>
class EventHandle : public Object {
public:
    EventHandle(Link* owner, std::function<Sig> function) : link(owner), callable(std::move(function)) {}

    /// A record destroyed while its link still counts on it (the storage going away at process exit)
    /// tells the link, so that the link never reaches for the storage again.
    ~EventHandle() override {
        if (link) {
            destructLink(link);
        }
    }

    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;

    /// The link that owns this subscription; null once the link has removed the record.
    Link* link;

    /// What a delivery calls.
    std::function<Sig> callable;

    /// Where the record stands in its subscriber list; kept up to date by the storage.
    std::size_t position = 0;
};

} // namespace lang::event::detail
