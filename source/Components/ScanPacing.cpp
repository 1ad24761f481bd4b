/*
 * Sums frame times into a clock and sets when the next attempt is due.
 */
#include "Components/ScanPacing.h"

#include <algorithm>

namespace dmma {

void ScanPacing::advance(float dt) {
    if (dt > 0.0f) {
        m_now += dt;
    }
}

void ScanPacing::failed() {
    // Failures in a row pause 1, 2, 4, 8, 16, 32, then 60 seconds.
    m_pause = m_pause > 0.0 ? std::min(m_pause * 2.0, LONGEST_PAUSE) : FIRST_PAUSE;
    const double jitter = std::uniform_real_distribution<double>(0.0, 0.1)(m_random);
    m_dueAt = m_now + m_pause * (1.0 + jitter);
}

void ScanPacing::succeeded() {
    m_pause = 0.0;
    m_dueAt = m_now;
}

} // namespace dmma
