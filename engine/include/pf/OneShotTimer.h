#pragma once

#include <functional>
#include <memory>

namespace pf {

/// A one-shot timer on the deferred-call queue: its call runs in the lang::event::process that has aged it
/// by the given seconds, on the main thread, so that fake time drives it in tests.
///
/// Starting it again replaces the waiting call; stopping it or destroying the timer means the waiting call
/// never runs. The timer counts as running until its call starts; the call may start it again.
///
/// ```
/// pf::OneShotTimer timeout;
/// timeout.start(20.0f, [this] { onTimeout(); });
/// timeout.stop();
/// ```
///
/// Main thread only.
class OneShotTimer {
public:
    OneShotTimer() = default;
    /// Stops the timer.
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    /// Runs `call` once after `seconds` of event processing, dropping a call that still waits.
    void start(float seconds, std::function<void()> call);

    /// Drops the waiting call, if any.
    void stop();

    /// Whether a call waits.
    bool isRunning() const { return m_token != nullptr; }

private:
    std::shared_ptr<char> m_token;
};

} // namespace pf
