/*
 * Runs the cancel function of each registered work when a shutdown begins, and gives the waits
 * that follow one common deadline. Cancel objects are registered for as long as they live;
 * waitEnd() and waitMilliseconds() tell how long to wait, and left() reports work that did not
 * end. The Shutdown destructor logs those works in one message. The mutex is held while cancels
 * and the observer are called, so neither may call back into these functions.
 */
#include <cctype>
#include <lang/Log.h>
#include <lang/Shutdown.h>
#include <mutex>
#include <utility>
#include <vector>

namespace lang {

namespace {

/// What the process's shutdown keeps: the living cancels and, while a shutdown runs, its deadline and what
/// was left.
struct State {
    std::mutex mutex;
    // Addresses inside the living Cancel objects, not copies. The address of the work's text also
    // identifies the entry, so two works of the same name stay apart.
    std::vector<std::pair<const std::string*, const std::function<void()>*>> cancels;
    bool running = false;
    Shutdown::Clock::time_point deadline{};
    std::vector<std::string> left;
    Shutdown::Observer observer;

    void tell(Shutdown::Step step, const std::string& work, Shutdown::Clock::time_point at) const {
        if (observer)
            observer(step, work, at);
    }
};

State& state() {
    static State s_state;
    return s_state;
}

/// The works of `left`, joined into one list: "a, b and c".
std::string listed(const std::vector<std::string>& left) {
    std::string text;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (i > 0)
            text += i + 1 == left.size() ? " and " : ", ";
        text += left[i];
    }
    return text;
}

} // namespace

Shutdown::Cancel::Cancel(std::string work, std::function<void()> cancel)
    : m_work(std::move(work)), m_cancel(std::move(cancel)) {
    State& shutdown = state();
    std::lock_guard<std::mutex> lock(shutdown.mutex);
    shutdown.cancels.emplace_back(&m_work, &m_cancel);
    // Work that starts while a shutdown runs is cancelled right here, since the loop in Shutdown()
    // has already gone over the list.
    if (shutdown.running) {
        shutdown.tell(Step::Cancel, m_work, shutdown.deadline);
        m_cancel();
    }
}

// Waits for the mutex, so it cannot finish in the middle of the cancel loop; afterwards the
// pointers to its members are gone from the list.
Shutdown::Cancel::~Cancel() {
    State& shutdown = state();
    std::lock_guard<std::mutex> lock(shutdown.mutex);
    for (auto entry = shutdown.cancels.begin(); entry != shutdown.cancels.end(); ++entry) {
        if (entry->first == &m_work) {
            shutdown.cancels.erase(entry);
            break;
        }
    }
}

Shutdown::Shutdown() {
    State& shutdown = state();
    std::lock_guard<std::mutex> lock(shutdown.mutex);
    // Only one shutdown runs at a time: a second object made meanwhile cancels nothing and leaves
    // the deadline alone.
    if (shutdown.running)
        return;
    m_began = true;
    shutdown.running = true;
    shutdown.left.clear();
    // The deadline counts from the first cancel: the workers have all of it to see their flags.
    shutdown.deadline = Clock::now() + std::chrono::milliseconds(WAIT_MS);
    shutdown.tell(Step::Begin, std::string(), shutdown.deadline);
    for (const auto& [work, cancel] : shutdown.cancels) {
        shutdown.tell(Step::Cancel, *work, shutdown.deadline);
        (*cancel)();
    }
}

Shutdown::~Shutdown() {
    State& shutdown = state();
    // Moved out under the lock and logged after it, so the log call does not hold up other
    // threads.
    std::vector<std::string> left;
    {
        std::lock_guard<std::mutex> lock(shutdown.mutex);
        if (!m_began)
            return;
        shutdown.running = false;
        left = std::move(shutdown.left);
        shutdown.left.clear();
        shutdown.tell(Step::End, std::string(), shutdown.deadline);
    }
    if (!left.empty())
        log::log("", __FILE__, __func__, __LINE__, log::PRIORITY_ERROR,
                 "Still running %u ms after the shutdown began, left to end on its own: %s", WAIT_MS,
                 listed(left).c_str());
}

bool Shutdown::running() {
    State& shutdown = state();
    std::lock_guard<std::mutex> lock(shutdown.mutex);
    return shutdown.running;
}

// While a shutdown runs, all waits share its deadline, so several waits in a row do not add up.
// Otherwise each call gets WAIT_MS of its own from now.
Shutdown::Clock::time_point Shutdown::waitEnd(const std::string& work) {
    State& shutdown = state();
    std::lock_guard<std::mutex> lock(shutdown.mutex);
    const Clock::time_point end =
        shutdown.running ? shutdown.deadline : Clock::now() + std::chrono::milliseconds(WAIT_MS);
    shutdown.tell(Step::Wait, work, end);
    return end;
}

unsigned Shutdown::waitMilliseconds(const std::string& work) {
    const Clock::duration left = waitEnd(work) - Clock::now();
    // A deadline already past gives 0; 0.2 ms left gives 1.
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up, so that a wait never ends before the deadline.
    return static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// During a shutdown the work is only noted, for the one message the destructor logs. With none
// running it is logged at once, outside the lock.
void Shutdown::left(const std::string& work, const char* tag) {
    State& shutdown = state();
    {
        std::lock_guard<std::mutex> lock(shutdown.mutex);
        shutdown.tell(Step::Left, work, shutdown.deadline);
        if (shutdown.running) {
            shutdown.left.push_back(work);
            return;
        }
    }
    // The work starts the sentence: "A banner download did not end ...".
    std::string sentence = work;
    if (!sentence.empty())
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    log::log(tag, __FILE__, __func__, __LINE__, log::PRIORITY_ERROR,
             "%s did not end within %u ms of its cancel; it is left to end alone", sentence.c_str(), WAIT_MS);
}

void Shutdown::setObserver(Observer observer) {
    State& shutdown = state();
    std::lock_guard<std::mutex> lock(shutdown.mutex);
    shutdown.observer = std::move(observer);
}

} // namespace lang
