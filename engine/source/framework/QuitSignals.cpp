#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <framework/QuitSignals.h>
#include <lang/Exception.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace framework {
namespace {

// Any thread may take the signal while the frame loop reads the note on the main thread: a lock-free
// atomic is safe in a signal handler and between threads (a volatile sig_atomic_t is only the former).
std::atomic<int> s_received{0};
std::atomic<bool> s_flag{false};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler must not take a lock");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler must not take a lock");

// The handler writes a byte into this pipe, which a wait polls: the one way a handler may wake a thread.
// Made with the first QuitSignals and kept for the whole process; -1 before.
std::atomic<int> s_wakeRead{-1};
std::atomic<int> s_wakeWrite{-1};

const int SIGNALS[] = {SIGINT, SIGTERM};
struct sigaction s_previous[2];

// When the first signal was noted, in nanoseconds of the monotonic clock (clock_gettime is safe in a
// signal handler); 0 before.
std::atomic<std::int64_t> s_receivedAt{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the signal handler must not take a lock");

std::int64_t monotonicNanoseconds() {
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// Ends the process at once as `signal` would have without a handler: the default action is put back, the
/// signal unblocked in this thread and raised again. Only calls that are safe in a signal handler.
[[noreturn]] void endAtOnce(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // the shell's status for a process ended by the signal, should it still run
}

void note(int signal) {
    const std::int64_t now = monotonicNanoseconds();
    int none = 0;
    if (!s_received.compare_exchange_strong(none, signal)) {
        const std::int64_t first = s_receivedAt.load();
        if (first != 0 && now - first >= QuitSignals::SAME_REQUEST_MS * std::int64_t(1000000)) {
            endAtOnce(signal);
        }
        return; // the same request again
    }
    s_receivedAt.store(now);
    s_flag.store(true);
    const int wake = s_wakeWrite.load();
    if (wake >= 0) {
        const int saved = errno; // write() may change it under the code the signal interrupted
        [[maybe_unused]] const ssize_t written = ::write(wake, "q", 1);
        errno = saved;
    }
}

/// Makes the wake-up pipe once; both ends never block and are not inherited by programs started later.
void openWakePipe() {
    if (s_wakeRead.load() >= 0) {
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        s_wakeRead.store(ends[0]);
        s_wakeWrite.store(ends[1]);
    }
}

/// Empties the wake-up pipe of the bytes of signals noted earlier.
void drainWakePipe() {
    char bytes[64];
    const int wake = s_wakeRead.load();
    while (wake >= 0 && ::read(wake, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

QuitSignals::QuitSignals() {
    // ThreadSanitizer makes a thread's signal state when the thread first sends or takes a signal, and can
    // lose a signal that it takes while making it. The null signal, which tests only that the thread is
    // there, has the state of this thread, which takes the process's signals, made now.
    ::pthread_kill(::pthread_self(), 0);
    openWakePipe();
    drainWakePipe();
    s_received.store(0);
    s_receivedAt.store(0);
    s_flag.store(false);
    struct sigaction action = {};
    action.sa_handler = &note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // what the program waits on goes on; the waits that must end poll the pipe
    for (int index = 0; index < 2; ++index) {
        sigaction(SIGNALS[index], &action, &s_previous[index]);
    }
}

QuitSignals::~QuitSignals() {
    for (int index = 0; index < 2; ++index) {
        sigaction(SIGNALS[index], &s_previous[index], nullptr);
    }
    drainWakePipe();
    s_received.store(0);
    s_receivedAt.store(0);
    s_flag.store(false);
}

int QuitSignals::received() {
    return s_received.load();
}

const std::atomic<bool>& QuitSignals::flag() {
    return s_flag;
}

bool QuitSignals::waitFor(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    while (!received()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        const int wakeRead = s_wakeRead.load();
        if (wakeRead < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            break;
        }
        // The pipe stays readable once a byte is in it, so every thread that waits wakes. A signal that
        // interrupts the poll (EINTR) is looked at by the loop.
        pollfd wake = {wakeRead, POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(std::min<long long>(left, 60000)));
    }
    return received() != 0;
}

const char* QuitSignals::name(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

void QuitSignals::stopIfReceived(const std::string& step) {
    if (const int signal = received()) {
        throw lang::Exception(lang::Format("Stopped by {0} while {1}", name(signal), step));
    }
}

} // namespace framework
