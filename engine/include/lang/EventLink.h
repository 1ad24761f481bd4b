#pragma once

#include <cstdint>
#include <functional>
#include <lang/Object.h>
#include <memory>

namespace lang::event {

class Link;

namespace detail {

/// Marks `link` as RECORD_GONE; called when its record is destroyed or cut off while still connected.
void destructLink(Link* link);

} // namespace detail

/// Keeps one event subscription alive.
///
/// lang::event::listen hands back a connected link; the subscription lasts until the last
/// lang::Ptr to the link is dropped. Keep it as a member for as long as the events are wanted:
///
/// ```
/// m_link = lang::event::listen(App::EVENT_UPDATE, [this](float dt, gr::Context*) { update(dt); });
/// ```
class Link : public Object {
public:
    /// Where a subscription stands.
    enum Status : std::int32_t {
        /// The subscriber is in its event's list and receives deliveries.
        CONNECTED = 0,
        /// The subscriber is not in the list.
        DISCONNECTED = 1,
        /// The subscription was ended from the storage side (its subscriptions ended, or the list gone
        /// at process exit); the link no longer touches the storage.
        RECORD_GONE = 2,
    };

    /// Asked for CONNECTED or DISCONNECTED, moves the subscription there if it can and answers the
    /// status it ends up in, for a link that keeps a subscription of its own making. (The links of
    /// lang::event::listen move theirs themselves.)
    using Function = std::function<Status(Link& link, Status requested)>;

    /// A disconnected link that connects and disconnects through `function`.
    explicit Link(Function function);

    /// Ends the subscription when it is connected.
    ~Link() override;

    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    /// Subscribes again when disconnected; changes nothing otherwise.
    /// @return the new status.
    /// @throws std::bad_function_call when the link has no function.
    Status connect();

    /// The current status.
    Status status() const { return m_status; }

protected:
    /// A disconnected link without function, for a derived link that moves its subscription itself by
    /// overriding change(). Its destructor must end a connected subscription: ~Link runs only the function.
    Link() = default;

    /// Asked for CONNECTED or DISCONNECTED, moves the subscription there if it can and answers the status
    /// it ends up in; the status is stored by the caller. Runs the function.
    /// @throws std::bad_function_call when the link has no function.
    virtual Status change(Status requested);

private:
    friend void detail::destructLink(Link* link);

    std::unique_ptr<Function> m_function; // held apart: the links of lang::event::listen have none
    Status m_status = DISCONNECTED;
};

} // namespace lang::event
