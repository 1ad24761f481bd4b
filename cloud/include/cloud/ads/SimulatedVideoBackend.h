#pragma once

#include <cloud/Timer.h>
#include <cloud/ads/VideoBackend.h>
#include <string>

namespace nimbl::ads {

/// A video back end without a video framework: a clock and a duration. A load ends at the next event
/// processing with a video of duration() seconds; playback advances one second per second of processed
/// event time (nimbl::Timer), ticking the player and ending it at the video's end; the screen's transitions
/// end at once. A test can hold loads and transitions and end them by hand, and make playback stall or fail.
///
/// ```
/// auto video = std::make_shared<nimbl::ads::SimulatedVideoBackend>();
/// nimbl::ads::VideoPlayer::setBackend(video);
/// video->setDuration(30);
/// ```
///
/// It plays for one player at a time: the last one that loaded or presented. Main thread only.
class SimulatedVideoBackend : public VideoBackend {
public:
    SimulatedVideoBackend();
    ~SimulatedVideoBackend() override;

    /// The length of the videos of later loads, in seconds; 30 at first.
    void setDuration(double seconds) { m_duration = seconds; }
    /// Held loads wait for finishLoad() or failLoad().
    void holdLoads(bool hold) { m_holdLoads = hold; }
    void finishLoad();
    void failLoad();
    /// Held transitions wait for endTransition().
    void holdTransitions(bool hold) { m_holdTransitions = hold; }
    void endTransition();
    /// Playback stops by itself while it should run.
    void stall();
    /// Playback fails before the end.
    void failPlayback();

    /// The URL of the last load.
    const std::string& mediaUrl() const { return m_url; }
    bool isPlaying() const { return m_playing; }
    bool isOnScreen() const { return m_onScreen; }
    double time() const { return m_time; }

    void loadMedia(VideoPlayerController& player, const std::string& url) override;
    void play(VideoPlayerController& player) override;
    void pause(VideoPlayerController& player) override;
    void unload(VideoPlayerController& player) override;
    double currentTime(const VideoPlayerController& player) const override;
    double duration(const VideoPlayerController& player) const override;
    void present(VideoPlayerController& player) override;
    void dismiss(VideoPlayerController& player) override;
    void forget(VideoPlayerController& player) override;

private:
    enum Transition { NO_TRANSITION, APPEARING, DISAPPEARING };

    void secondPassed();

    VideoPlayerController* m_player = nullptr;
    std::string m_url;
    double m_duration = 30;
    double m_loadedDuration = 0;
    double m_time = 0;
    bool m_loaded = false;
    bool m_playing = false;
    bool m_onScreen = false;
    bool m_holdLoads = false;
    bool m_holdTransitions = false;
    Transition m_transition = NO_TRANSITION;
    Timer m_loadTimer;
    Timer m_clock;
};

} // namespace nimbl::ads
