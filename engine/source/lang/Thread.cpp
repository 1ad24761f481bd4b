/*
 * Runs a copy of a functor on its own thread, and finishes with that thread in the destructor, by
 * a join with a time limit, or by a join bound to the shutdown deadline. A Signal shared with the
 * thread tells when the body has ended, since std::thread has no timed join. After joinWithin()
 * the thread is either joined or detached, so later calls only repeat the result.
 */
#include <cstdio>
#include <exception>
#include <lang/AutoreleasePool.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Shutdown.h>
#include <lang/Signal.h>
#include <lang/Thread.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/log/OutsideText.h>
#include <memory>
#include <system_error>

namespace lang {

namespace {

// Runs on the new thread, which owns the body and frees it when the body ends.
void executeThread(Functor* body) {
    std::unique_ptr<Functor> ownBody(body);
    try {
        AutoreleasePool pool;
        (*ownBody)();
    } catch (const ThreadInterruptedException&) {
        // The body asked to end its thread.
    } catch (const std::exception& exception) {
        log::log("", __FILE__, __func__, __LINE__, log::PRIORITY_ERROR,
                 "Unhandled exception, terminating. Exception message: %s",
                 log::outside(exception.what()).c_str());
        // std::terminate() does not promise to flush the stdio buffers.
        std::fflush(stdout);
        std::terminate();
    } catch (...) {
        log::log("", __FILE__, __func__, __LINE__, log::PRIORITY_ERROR, "Unhandled exception, terminating");
        std::fflush(stdout);
        std::terminate();
    }
}

} // namespace

Thread::Thread(const Functor& body, bool join) : m_ended(std::make_shared<Signal>(false)), m_join(join) {
    // Owned here until the thread has started, so a failed creation frees the copy.
    auto bodyCopy = std::make_unique<Functor>(body);
    try {
        // The lambda holds its own reference to the signal, which must outlive this object if the
        // thread is detached.
        m_thread = std::thread(
            [ended = m_ended](Functor* ownBody) {
                executeThread(ownBody);
                ended->set();
            },
            bodyCopy.get());
    } catch (const std::system_error&) {
        throw Exception(Format("Creating thread failed"));
    }
    bodyCopy.release(); // now the thread's
}

Thread::~Thread() {
    if (!m_thread.joinable())
        return;
    // A thread cannot join itself, and destroying a joinable std::thread terminates the program,
    // so the other cases detach.
    if (m_join && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    else
        m_thread.detach();
}

bool Thread::joinWithin(unsigned milliseconds) {
    if (!m_thread.joinable())
        return m_joined;
    if (m_thread.get_id() != std::this_thread::get_id() && m_ended->wait(milliseconds)) {
        m_thread.join(); // the body has ended: only the thread's own end is left
        m_joined = true;
    } else {
        m_thread.detach();
    }
    return m_joined;
}

bool Thread::joinBeforeDeadline(const std::string& work, const char* tag) {
    if (!m_thread.joinable())
        return m_joined;
    // Also reported when the thread calls this on itself, as joinWithin() then detaches without
    // waiting.
    if (!joinWithin(Shutdown::waitMilliseconds(work)))
        Shutdown::left(work, tag);
    return m_joined;
}

} // namespace lang
