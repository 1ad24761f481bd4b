/*
 * Runs a callback once after a delay through the event queue, where a weak token tells a queued
 * call whether it still counts.
 */
#include <lang/EventQueue.h>
#include <pf/OneShotTimer.h>
#include <utility>

namespace pf {

OneShotTimer::~OneShotTimer() = default;

void OneShotTimer::start(float seconds, std::function<void()> call) {
    m_token = std::make_shared<char>(0);
    std::weak_ptr<char> token = m_token;
    lang::event::detail::addQueue(seconds, [this, token, call = std::move(call)] {
        if (token.expired()) {
            return;
        }
        // Reset before the call, so that a callback which starts this timer again keeps its new
        // token.
        m_token.reset();
        call();
    });
}

void OneShotTimer::stop() {
    m_token.reset();
}

} // namespace pf
