#pragma once

#include <cstdint>
#include <random>

namespace dmma {

/// When the next QR identification may go to the game server: at once at first and after a success; after
/// a failed or refused one, at least FIRST_PAUSE seconds later, the pause doubling with each failure in a
/// row up to LONGEST_PAUSE, plus up to a tenth of it at random, so that devices refused together do not
/// come back together.
///
/// Its time is the sum of the frame times handed to advance(): a headless run whose frames follow a fixed
/// time step paces in that time, and a screen that is not updated does not age its pause.
///
/// ```
/// pacing.advance(dt);          // every frame
/// if (pacing.due()) send();
/// ...
/// ok ? pacing.succeeded() : pacing.failed();
/// ```
///
/// Main thread only.
class ScanPacing {
public:
    static constexpr double FIRST_PAUSE = 1.0;
    static constexpr double LONGEST_PAUSE = 60.0;

    /// Lets `dt` seconds pass; a negative or not-a-number time lets none.
    void advance(float dt);

    /// Whether the next identification may be sent now.
    bool due() const { return m_now >= m_dueAt; }

    /// An identification failed or was refused: the next one waits the next pause.
    void failed();

    /// An identification succeeded: the next one may go at once, and a later failure pauses FIRST_PAUSE.
    void succeeded();

    /// The pause the last failure chose, without its random share; 0 when the last attempt succeeded.
    double pause() const { return m_pause; }

    /// Seeds the random share, so that each device draws its own (the device id's hash, say).
    void seed(std::uint32_t value) { m_random.seed(value); }

private:
    double m_now = 0.0;
    double m_dueAt = 0.0;
    double m_pause = 0.0;
    std::minstd_rand m_random;
};

} // namespace dmma
