#include <atomic>
#include <csignal>
#include <framework/QuitSignals.h>

namespace framework {
namespace {

// Any thread may take the signal while the frame loop reads the note on the main thread: a lock-free
// atomic is safe in a signal handler and between threads (a volatile sig_atomic_t is only the former).
std::atomic<int> s_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler must not take a lock");

const int SIGNALS[] = {SIGINT, SIGTERM};
struct sigaction s_previous[2];

void note(int signal) {
    int none = 0;
    s_received.compare_exchange_strong(none, signal);
}

} // namespace

QuitSignals::QuitSignals() {
    s_received.store(0);
    struct sigaction action = {};
    action.sa_handler = &note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // what the program waits on goes on; the frame loop reads the note
    for (int index = 0; index < 2; ++index) {
        sigaction(SIGNALS[index], &action, &s_previous[index]);
    }
}

QuitSignals::~QuitSignals() {
    for (int index = 0; index < 2; ++index) {
        sigaction(SIGNALS[index], &s_previous[index], nullptr);
    }
}

int QuitSignals::received() {
    return s_received.load();
}

} // namespace framework
