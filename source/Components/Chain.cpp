/*
 * Runs the front step each frame, going on to further steps only while they answer NEXT_NOW.
 */
#include "Components/Chain.h"

namespace dmma {

void Chain::update(float dt) {
    if (finished()) {
        return;
    }
    const float old = m_accumulator;
    m_accumulator = old + dt * m_steps.front().first;
    // Subtracting truncated totals carries fractions over: from 0.95, adding 0.1 gives 1.05 and
    // one tick.
    const int ticks = static_cast<int>(m_accumulator) - static_cast<int>(old);
    for (;;) {
        const Result result = m_steps.front().second(dt, ticks);
        if (result == WAIT) {
            return;
        }
        m_steps.pop_front();
        if (result == NEXT) {
            m_accumulator = 0.0f;
            return;
        }
        if (finished()) {
            return;
        }
    }
}

} // namespace dmma
