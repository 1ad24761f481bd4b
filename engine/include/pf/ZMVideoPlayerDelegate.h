#pragma once

#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <memory>
#include <pf/ExtraButton.h>
#include <pf/OneShotTimer.h>
#include <pf/VideoPlayerImplBase.h>
#include <string>
#include <vector>

namespace lang::event {
template <class Sig>
class Event;
}

namespace pf {

/// A full-screen movie player with a close button and timed overlay buttons, reporting to its owner (a
/// pf::VideoPlayerImplBase). Nothing in the program uses it.
///
/// A movie gets 20 seconds to load; one that has not is tried once more with 40 seconds, and a second
/// time-out ends it with reason 4. A bundle movie ("file:name.ext", looked up under the bundle root) that
/// does not exist ends at once with reason 6.
///
/// No movie player exists on this system: the player is a record (player()) and a test or a headless run
/// plays its part with the movie... operations. Timers run on lang::event::process.
///
/// Main thread only.
class ZMVideoPlayerDelegate {
public:
    static constexpr float FIRST_LOAD_TIMEOUT_SECONDS = 20.0f;
    static constexpr float RETRY_LOAD_TIMEOUT_SECONDS = 40.0f;
    static constexpr float HIDE_SECONDS = 0.3f;
    static constexpr float TOGGLE_SECONDS = 0.3f;
    static constexpr float OVERLAY_FADE_SECONDS = 0.5f;

    /// The player's load-state flags.
    enum LoadState : int {
        LOAD_PLAYABLE = 1,
        LOAD_PLAYTHROUGH_OK = 2,
        LOAD_STALLED = 4,
    };

    /// Why the player says playback finished.
    enum FinishReason : int {
        FINISH_PLAYBACK_ENDED = 0,
        FINISH_PLAYBACK_ERROR = 1,
        FINISH_USER_EXITED = 2,
    };

    /// Where an overlay button sits across the player.
    enum ButtonPosition : int { BUTTON_LEFT = 0, BUTTON_CENTRE = 1, BUTTON_RIGHT = 2 };

    /// What the platform's movie player was asked to do.
    struct Player {
        std::string url;
        double initialPlaybackTime = 0;
        bool fullScreenControls = false;
        bool fullScreen = false;
        int prepareCount = 0;
        bool playing = false;
        double position = 0;
        double duration = 0;
        int loadState = 0;
        bool viewOnScreen = false;
        bool tapsAttached = false;
    };

    /// The under-view over the root view's bounds (`width` by `height` points), the spinner, the close button
    /// at (10, 10) sized 64 by 64 with the owner's images or the title "x", no overlay buttons.
    explicit ZMVideoPlayerDelegate(VideoPlayerImplBase* observer, float width = 480, float height = 320);
    ~ZMVideoPlayerDelegate();
    ZMVideoPlayerDelegate(const ZMVideoPlayerDelegate&) = delete;
    ZMVideoPlayerDelegate& operator=(const ZMVideoPlayerDelegate&) = delete;

    /// Players made from now on follow `event` (true: the application became active); the shell names it.
    static void setActivationEvent(const lang::event::Event<void(bool active)>& event);

    /// Plays the movie at `url`; the player shows its own controls when `userControl`.
    void playMovieAtURL(const std::string& url, VideoPlayerImplBase* observer, bool userControl);
    void pause();
    void resume();
    /// Ends the movie for the user's close button: hides the view and tells the owner.
    void closeButtonClicked();
    /// Ends the movie and tells the owner (reason 2, with the position and duration it had).
    void closeVideo();
    /// Like closeButtonClicked without telling the owner.
    void closePlayer();
    /// Shows the view over the root view.
    void showThePlayer();
    /// Shrinks and fades the view out (0.3 s), then takes it off.
    void hideThePlayer();
    /// Adds an overlay button with `image` (its size in points), vertically centred, at 10 points from the
    /// left (BUTTON_LEFT), centred (BUTTON_CENTRE) or at 10 points from the right (anything else).
    void addExtraButtonWithIdentifier(const std::string& buttonId, const std::string& image, int position,
                                      float imageWidth = 64, float imageHeight = 64);
    /// Shows every overlay button with its hide timer.
    void showExtraButtons();

    // The movie player's reports.
    void movieLoadStateChanged(int loadState);
    void moviePlaybackStateChanged(bool playing);
    void moviePlaybackFinished(int reason, const std::string& errorDomain, int errorCode);
    void moviePreparationFailed();
    /// The player's own control overlay changed its opacity.
    void movieControlOverlayOpacityChanged(float opacity);
    /// A single tap on the player (after a double tap failed).
    void singleTap();
    /// The user pressed the overlay button `index` (in the order added).
    void extraButtonPressed(size_t index);

    const Player* player() const { return m_player.get(); }
    const std::vector<std::unique_ptr<ExtraButton>>& extraButtons() const { return m_extraButtons; }
    bool isViewHidden() const { return m_underViewHidden; }
    bool isViewOnScreen() const { return m_viewOnScreen; }
    bool isSpinning() const { return m_spinning; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    bool isWaitingForLoad() const { return m_checkLoadingStatusTimeout.isRunning(); }
    int playbackRetries() const { return m_playbackRetries; }
    const std::string& closeButtonTitle() const { return m_closeButtonTitle; }

private:
    void startPlaying();
    void readyToPlay();
    void onLoadTimeout();
    void startObserving();
    void stopObserving();
    void onActivation(bool active);
    void endWith(int reason);

    VideoPlayerImplBase* m_observer;
    std::unique_ptr<Player> m_player;
    float m_rootWidth;
    float m_rootHeight;
    bool m_spinning = false;
    std::string m_closeButtonTitle;
    OneShotTimer m_checkLoadingStatusTimeout;
    OneShotTimer m_hideAnimation;
    std::string m_path;
    bool m_playingStartedCallbackCalled = false;
    bool m_underViewHidden = true;
    bool m_viewOnScreen = false;
    bool m_statusBarHidden = false;
    int m_statusBarStyle = 0;
    bool m_enableUserControl = false;
    int m_playbackRetries = 0;
    std::vector<std::unique_ptr<ExtraButton>> m_extraButtons;
    lang::Ptr<lang::event::Link> m_activation;
};

} // namespace pf
