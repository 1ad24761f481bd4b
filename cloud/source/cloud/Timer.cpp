#include <cloud/Timer.h>
#include <utility>

namespace nimbl {

Timer::Timer() {
    subscribe();
}

Timer::Timer(Handler handler) : m_handler(std::move(handler)) {
    subscribe();
}

Timer::Timer(const Timer& other) : m_handler(other.m_handler) {
    subscribe();
}

Timer::~Timer() = default;

void Timer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void Timer::start(int seconds) {
    cancel();
    m_active = true;
    lang::event::postDelay(static_cast<float>(seconds), m_timeout);
}

void Timer::cancel() {
    if (!m_active)
        return;
    // The queued expiry keeps the old event number, which nobody listens to any more.
    m_timeout = lang::event::Event<void()>();
    subscribe();
    m_active = false;
}

void Timer::subscribe() {
    m_link = lang::event::listen(m_timeout, [this] { onTimeout(); });
}

void Timer::onTimeout() {
    m_active = false;
    if (!m_handler)
        return;
    // A copy: the handler may replace itself with setHandler(), or destroy the timer.
    const Handler handler = m_handler;
    handler();
}

} // namespace nimbl
