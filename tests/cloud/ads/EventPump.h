#pragma once

// Runs the main thread's deferred calls while a test waits for background work to report back.

#include <chrono>
#include <functional>
#include <lang/EventQueue.h>
#include <thread>

namespace adstest {

/// Processes queued calls (ageing nothing) until `done` holds; false when it still does not after `seconds`.
/// The default only ends a hang: what a test waits for may take a sanitizer build on a busy machine a long
/// while, and costs nothing more when it comes sooner.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 300) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        lang::event::process(0);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace adstest
