#include <cloud/Timer.h>
#include <utility>

namespace nimbl {

Timer::Timer() = default;

Timer::Timer(Handler handler) : m_handler(std::move(handler)) {}

Timer::Timer(const Timer& other) : m_handler(other.m_handler) {}

Timer::~Timer() = default;

void Timer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void Timer::start(int seconds) {
    m_timer.start(static_cast<float>(seconds), [this] { onTimeout(); });
}

void Timer::cancel() {
    m_timer.stop();
}

void Timer::onTimeout() {
    if (!m_handler)
        return;
    // A copy: the handler may replace itself with setHandler(), or destroy the timer.
    const Handler handler = m_handler;
    handler();
}

} // namespace nimbl
