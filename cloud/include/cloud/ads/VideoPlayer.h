#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>

namespace nimbl::ads {

class VideoBackend;
class VideoPlayerController;

/// Plays a video ad full screen, with the ad overlay (skip countdown and button, link button, progress bar)
/// on top, and reports the end of every playback and every tap on the overlay's link button to its
/// listeners, with the share of the video played.
///
/// ```
/// lang::Ptr<nimbl::ads::VideoPlayer> player = new nimbl::ads::VideoPlayer;
/// player->addListener(this);
/// player->setUIMode(nimbl::ads::VideoPlayer::OVERLAY, R"({"minViewTimeSeconds": 5})");
/// if (player->load(cache->get(url)))
///     player->show();   // plays once loaded; onVideoEnded follows the end, a skip or a failure
/// ```
///
/// It plays only http and https URLs and files inside the ad cache folder (nimbl::ads::ContentCache). The
/// portable logic lies in nimbl::ads::VideoPlayerController; the playback and the screen are a
/// nimbl::ads::VideoBackend, by default the simulated one (nimbl::ads::SimulatedVideoBackend), as no video
/// framework exists on this system. Main thread only.
class VideoPlayer : public lang::Object {
public:
    /// Hears a player on the main thread; not owned.
    class Listener {
    public:
        virtual ~Listener() = default;
        /// The player has closed itself: `failed` for a video that could not be loaded or played to its end,
        /// or that stalled; false for a normal end or a skip. `percent` is the share played, 0 to 100; `id`
        /// is always empty.
        virtual void onVideoEnded(VideoPlayer& player, const std::string& id, bool failed, float percent) = 0;
        /// The overlay's control `control` ("link") was tapped after `percent` of the video.
        virtual void onCustomControlClicked(VideoPlayer& player, const std::string& id,
                                            const std::string& control, float percent) = 0;
    };

    /// What the player shows over the video.
    enum UIMode : int {
        NO_OVERLAY = 0, ///< nothing (so does every value but OVERLAY)
        OVERLAY = 2,    ///< the ad overlay with the given properties
    };

    VideoPlayer();
    ~VideoPlayer() override;

    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    /// Adds `listener` once; null is ignored.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /// Starts loading `path`: an http or https URL, or an absolute path inside the ad cache folder. False
    /// while a video is loading or loaded, and for anything else (logged, tag "Ads/VideoPlayer").
    bool load(const std::string& path);
    /// Puts the player on screen; it plays as soon as the video is loaded. Logs "Show without load" when
    /// nothing is loading or loaded.
    void show();
    /// Closes the player without an end signal.
    void hide();
    /// Shows the overlay with `properties` (the ad's "uiProperties" JSON), or removes it.
    void setUIMode(UIMode mode, const std::string& properties);

    VideoPlayerController& controller() { return *m_controller; }

    /// The back end of every later player; null restores the simulated one.
    static void setBackend(std::shared_ptr<VideoBackend> backend);
    /// The back end in use.
    static std::shared_ptr<VideoBackend> backend();

private:
    lang::Ptr<VideoPlayerController> m_controller;
};

} // namespace nimbl::ads
