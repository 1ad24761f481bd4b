#pragma once

#include "Components/Chain.h"

namespace dmma {

/// A chain step that waits a number of seconds: each frame takes its dt off the time left, and the step
/// is done once nothing is left. The chain's rate and the ticks do not matter to it.
///
/// ```
/// chain.then(1, dmma::Delay(0.5f)); // done on the third frame of 0.2 s
/// ```
class Delay {
public:
    explicit Delay(float seconds) : m_left(seconds) {}

    Chain::Result operator()(float dt, int) {
        m_left -= dt;
        return m_left <= 0.0f ? Chain::NEXT : Chain::WAIT;
    }

    /// The seconds still to wait; 0 or less once done.
    float left() const { return m_left; }

private:
    float m_left;
};

} // namespace dmma
