#include <csignal>
#include <framework/QuitSignals.h>

namespace framework {
namespace {

volatile std::sig_atomic_t s_received = 0;

const int SIGNALS[] = {SIGINT, SIGTERM};
struct sigaction s_previous[2];

void note(int signal) {
    if (s_received == 0) {
        s_received = signal;
    }
}

} // namespace

QuitSignals::QuitSignals() {
    s_received = 0;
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
    return s_received;
}

} // namespace framework
