#pragma once

#include <lang/Functor.h>
#include <lang/Object.h>
#include <thread>

namespace lang {

/// Runs a lang::Functor on a thread of its own, started by the constructor.
///
/// A joining thread's destructor waits for the body to end; a detaching one returns at once and the body
/// runs to its end on its own, so a fire-and-forget worker may drop its lang::Thread right away.
/// A body that ends by throwing lang::ThreadInterruptedException ends its thread quietly; any other
/// exception that escapes a body is logged and ends the process.
///
/// ```
/// lang::Ptr<lang::Thread> worker = new lang::Thread([this] { decode(); }, true);
/// ```
class Thread : public Object {
public:
    /// Starts a thread that runs a copy of `body`.
    /// @throws lang::Exception "Creating thread failed" when the platform refuses to create it.
    Thread(const Functor& body, bool join);

    /// Joins or detaches the thread, as chosen at construction. A joining thread destroyed by its own body
    /// is detached, since it cannot wait for itself.
    ~Thread() override;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// The thread's scheduling priority within its scheduling policy; 0 once the thread has been joined.
    int priority() const;

    /// Changes the thread's scheduling priority within its policy; a priority the platform refuses is
    /// ignored.
    void setPriority(int priority);

    /// Sleeps the calling thread.
    static void sleep(unsigned milliseconds);

    /// Gives up the processor to other ready threads.
    static void yield();

private:
    std::thread m_thread;
    bool m_join;
};

} // namespace lang
