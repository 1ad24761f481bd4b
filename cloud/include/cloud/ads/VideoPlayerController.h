#pragma once

#include <cloud/ads/VideoOverlay.h>
#include <cloud/ads/VideoPlayer.h>
#include <lang/Object.h>
#include <memory>
#include <string>
#include <vector>

namespace nimbl::ads {

class VideoBackend;

/// The portable logic of the video player (nimbl::ads::VideoPlayer): the load state, the presentation with
/// its transitions (a close asked for during one is carried out when it ends), playback that starts when the
/// video is both loaded and on screen and pauses while it is covered, the overlay it feeds, and the end and
/// link signals to the listeners. The platform part is a nimbl::ads::VideoBackend, which calls the report
/// operations below. Main thread only.
class VideoPlayerController : public lang::Object, private VideoOverlay::Delegate {
public:
    /// The load state.
    enum LoadState : int { IDLE = 0, LOADING = 1, READY = 2, FAILED = 3 };

    /// A controller for `front` (not owned), whose listeners it tells, over `backend`.
    VideoPlayerController(VideoPlayer& front, std::shared_ptr<VideoBackend> backend);
    ~VideoPlayerController() override;

    VideoPlayerController(const VideoPlayerController&) = delete;
    VideoPlayerController& operator=(const VideoPlayerController&) = delete;

    void addListener(VideoPlayer::Listener* listener);
    void removeListener(VideoPlayer::Listener* listener);

    /// See VideoPlayer::load.
    bool load(const std::string& path);
    void present();
    void dismiss();
    void setMode(VideoPlayer::UIMode mode, const std::string& properties);

    /// @name Reports of the back end
    /// @{
    /// The media loaded and can play (`ok`), or it cannot be played.
    void loaded(bool ok);
    /// A second of playback passed.
    void tick();
    /// Playback reached the end.
    void reachedEnd();
    /// Playback failed before the end.
    void failedToPlayToEnd();
    /// Playback stopped by itself while it should run.
    void stalled();
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    void appActivated();
    void appDeactivated();
    /// A tap on the video (not on a button of the overlay).
    void tapped();
    /// Lays the overlay out for a screen of `width` by `height` points.
    void layout(float width, float height);
    /// @}

    /// The share of the video played, 0 to 100; 0 while the length is unknown.
    float percentCompleted() const;

    LoadState loadState() const { return m_loadState; }
    bool isPresented() const { return m_presented; }
    bool isPlaying() const { return m_playing; }
    bool isSpinning() const { return m_spinning; }
    /// The overlay, or null when the mode has none.
    const VideoOverlay* overlay() const { return m_overlay.get(); }
    VideoOverlay* overlay() { return m_overlay.get(); }

    /// The folder of the files the player may play: the ad cache folder under the file-cache directory.
    static std::string playableFolder();

private:
    void loadingFailed();
    /// Playback came to its end, or `failed` before it: the player closes.
    void playbackEnded(bool failed);
    void startPlaying();
    void doUpdate();
    void fullyStop();
    void signalVideoEnded(bool failed, float percent);
    void signalControlClicked(const std::string& control, float percent);

    // VideoOverlay::Delegate
    void onSkipped() override;
    void onLinkTapped() override;

    VideoPlayer* m_front;
    std::shared_ptr<VideoBackend> m_backend;
    std::vector<VideoPlayer::Listener*> m_listeners;
    std::unique_ptr<VideoOverlay> m_overlay;
    bool m_presented = false;
    bool m_isBeingPresentedOrDismissed = false;
    bool m_shouldDismissWhenVisible = false;
    bool m_playing = false;
    bool m_updating = false;
    bool m_onScreen = false;
    bool m_spinning = false;
    LoadState m_loadState = IDLE;
};

} // namespace nimbl::ads
