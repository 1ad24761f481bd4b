#pragma once

#include <string>

namespace nimbl::ads {

class VideoPlayerController;

/// The platform part of the video player: media loading and playback, and the full-screen presentation. It
/// reports back to the controller: the load's outcome (VideoPlayerController::loaded), a tick every second
/// of playback, the end, a failure before the end, a stall, and the presentation transitions
/// (viewWillAppear() to viewDidDisappear()). Main thread only.
///
/// Install one with VideoPlayer::setBackend; nimbl::ads::SimulatedVideoBackend is the default.
class VideoBackend {
public:
    virtual ~VideoBackend() = default;

    /// Starts loading the media at `url` (an http or https URL, or "file://" and an absolute path).
    virtual void loadMedia(VideoPlayerController& player, const std::string& url) = 0;
    virtual void play(VideoPlayerController& player) = 0;
    virtual void pause(VideoPlayerController& player) = 0;
    /// Releases the loaded media; ticks stop.
    virtual void unload(VideoPlayerController& player) = 0;
    /// Seconds played and the media's length in seconds (0 when unknown).
    virtual double currentTime(const VideoPlayerController& player) const = 0;
    virtual double duration(const VideoPlayerController& player) const = 0;
    /// Puts the player over the application's top-most screen, with its transition reports.
    virtual void present(VideoPlayerController& player) = 0;
    /// Takes the player off the screen, with its transition reports.
    virtual void dismiss(VideoPlayerController& player) = 0;
    /// The controller is going away: forget it.
    virtual void forget(VideoPlayerController& player) = 0;
};

} // namespace nimbl::ads
