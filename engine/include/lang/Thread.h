#pragma once

#include <lang/Functor.h>
#include <lang/Object.h>
#include <memory>
#include <string>
#include <thread>

namespace lang {

class Signal;

/// Runs a lang::Functor on a thread of its own, started by the constructor.
///
/// A joining thread's destructor waits for the body to end; a detaching one returns at once and the body
/// runs to its end on its own, so a fire-and-forget worker may drop its lang::Thread right away. An owner
/// that has asked its worker to stop waits with joinBeforeDeadline(), the one bounded wait of the process's
/// shutdown (lang::Shutdown): a worker whose body may outlive that wait holds everything it uses.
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

    /// Joins or detaches the thread, as chosen at construction, unless joinWithin() has done either. A
    /// joining thread destroyed by its own body is detached, since it cannot wait for itself.
    ~Thread() override;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Waits until the body has ended, at most `milliseconds`, and joins the thread; a body still running
    /// then is detached and left to end on its own, and so is a thread that calls this on itself. True when
    /// the thread was joined, now or before.
    bool joinWithin(unsigned milliseconds);

    /// Waits for the body to end until lang::Shutdown::waitEnd(`work`): the shutdown's deadline while the
    /// process quits, else lang::Shutdown::WAIT_MS from now. A body still running then is detached and
    /// noted with lang::Shutdown::left(`work`, `tag`). True when the thread was joined, now or before.
    bool joinBeforeDeadline(const std::string& work, const char* tag = "");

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
    std::shared_ptr<Signal> m_ended; // set by the thread when the body has ended
    std::thread m_thread;
    bool m_join;
    bool m_joined = false;
};

} // namespace lang
