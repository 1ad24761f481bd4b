/*
 * Takes a movie from loading through playback to its end and tells an observer how it went.
 * startPlaying() creates the player and starts a load timer; a good load state or the timer then
 * leads to readyToPlay(), and endWith() clears the attempt and reports its reason, position and
 * duration. A null m_player means that no attempt is under way, and load, playback and finish
 * reports are then ignored. The extra buttons belong to the delegate, not the player, so they last
 * from one movie to the next.
 */
#include <io/BundleFileSystem.h>
#include <lang/Event.h>
#include <optional>
#include <pf/ZMVideoPlayerDelegate.h>

namespace pf {

namespace {

const std::string FILE_SCHEME = "file:";
const std::string MEDIA_PLAYER_ERROR_DOMAIN = "MediaPlayerErrorDomain";
constexpr int ERROR_NOT_CONNECTED = -1009;
constexpr int STATUS_BAR_STYLE_BLACK_TRANSLUCENT = 1;

// Empty until setActivationEvent() supplies an event; until then startObserving() subscribes to
// nothing.
std::optional<lang::event::Event<void(bool)>>& activationEvent() {
    static std::optional<lang::event::Event<void(bool)>> event;
    return event;
}

/// Whether the bundle holds the file that a "file:" URL names.
bool isBundleMovie(const std::string& url) {
    return io::BundleFileSystem::isFile(url.substr(FILE_SCHEME.size()));
}

} // namespace

ZMVideoPlayerDelegate::ZMVideoPlayerDelegate(VideoPlayerImplBase* observer, float width, float height)
    : m_observer(observer), m_rootWidth(width), m_rootHeight(height) {
    if (!observer || observer->closeButtonImage.empty()) {
        m_closeButtonTitle = "x";
    }
}

ZMVideoPlayerDelegate::~ZMVideoPlayerDelegate() = default;

void ZMVideoPlayerDelegate::setActivationEvent(const lang::event::Event<void(bool active)>& event) {
    activationEvent() = event;
}

void ZMVideoPlayerDelegate::playMovieAtURL(const std::string& url, VideoPlayerImplBase* observer,
                                           bool userControl) {
    m_path = url;
    m_enableUserControl = userControl;
    m_observer = observer;
    // Reset here and not in startPlaying(), because the retry also goes through startPlaying() and
    // would otherwise repeat without end.
    m_playbackRetries = 0;
    startPlaying();
}

void ZMVideoPlayerDelegate::startPlaying() {
    m_spinning = true;
    // Dropped before the bundle check, so a file that is not there leaves no player behind from
    // the previous movie.
    m_player.reset();
    m_playingStartedCallbackCalled = false;
    if (m_path.compare(0, FILE_SCHEME.size(), FILE_SCHEME) == 0 && !isBundleMovie(m_path)) {
        if (m_observer) {
            m_observer->onEnded(VideoPlayerImplBase::END_ERROR, 0, 0);
        }
        return;
    }
    m_player = std::make_unique<Player>();
    m_player->url = m_path;
    m_player->initialPlaybackTime = 0;
    m_player->fullScreenControls = m_enableUserControl;
    m_player->fullScreen = true;
    ++m_player->prepareCount;
    startObserving();
    m_statusBarStyle = STATUS_BAR_STYLE_BLACK_TRANSLUCENT;
    m_statusBarHidden = true;
    m_checkLoadingStatusTimeout.start(m_playbackRetries == 0 ? FIRST_LOAD_TIMEOUT_SECONDS
                                                             : RETRY_LOAD_TIMEOUT_SECONDS,
                                      [this] { onLoadTimeout(); });
}

void ZMVideoPlayerDelegate::readyToPlay() {
    // The load state can bring us here before the timer fires. Left running, the timer would call
    // this again and restart a movie paused in the meantime.
    m_checkLoadingStatusTimeout.stop();
    m_spinning = false;
    m_player->viewOnScreen = true;
    m_statusBarHidden = false;
    m_player->playing = true;
    m_player->tapsAttached = true;
    showExtraButtons();
    // This method can run again within one attempt, for instance when loading recovers after a
    // stall, but the observer hears of the start once per startPlaying().
    if (!m_playingStartedCallbackCalled) {
        m_playingStartedCallbackCalled = true;
        if (m_observer) {
            m_observer->onPlayingStarted();
        }
    }
}

void ZMVideoPlayerDelegate::onLoadTimeout() {
    if (!m_player) {
        return;
    }
    // When time is up, playable data is enough to start, while movieLoadStateChanged() waits for
    // LOAD_PLAYTHROUGH_OK.
    if (m_player->loadState & (LOAD_PLAYABLE | LOAD_PLAYTHROUGH_OK)) {
        readyToPlay();
        return;
    }
    // One retry per movie: the first timeout raises the count to 1 and starts over with the retry
    // limit, the second ends with a network error.
    if (m_playbackRetries == 0) {
        ++m_playbackRetries;
        // startPlaying() can return before it subscribes again, so the old subscription is ended
        // here.
        stopObserving();
        startPlaying();
        return;
    }
    m_player->playing = false;
    m_player->viewOnScreen = false;
    endWith(VideoPlayerImplBase::END_NETWORK_ERROR);
}

void ZMVideoPlayerDelegate::endWith(int reason) {
    m_spinning = false;
    m_checkLoadingStatusTimeout.stop();
    stopObserving();
    // Read before the player is dropped; both are 0 when there is none.
    const double position = m_player ? m_player->position : 0;
    const double duration = m_player ? m_player->duration : 0;
    m_player.reset();
    // The observer is called last, after the state is cleared, so a movie it starts from onEnded()
    // is not undone here.
    if (m_observer) {
        m_observer->onEnded(reason, position, duration);
    }
}

void ZMVideoPlayerDelegate::startObserving() {
    if (activationEvent()) {
        m_activation = lang::event::listen(*activationEvent(), [this](bool active) { onActivation(active); });
    }
}

void ZMVideoPlayerDelegate::stopObserving() {
    m_activation = nullptr;
}

void ZMVideoPlayerDelegate::onActivation(bool active) {
    if (!active) {
        return;
    }
    // An existing player keeps its position and load state, and just its prepare count goes up.
    // Without one, the last URL is started afresh.
    if (m_player) {
        ++m_player->prepareCount;
    } else if (!m_path.empty()) {
        startPlaying();
    }
}

void ZMVideoPlayerDelegate::pause() {
    if (m_player) {
        m_player->playing = false;
    }
}

void ZMVideoPlayerDelegate::resume() {
    if (m_player) {
        m_player->playing = true;
    }
}

// Unlike endWith(), this does not call onEnded(); closeButtonClicked() reports the close through
// onClosePressed() instead.
void ZMVideoPlayerDelegate::closePlayer() {
    m_checkLoadingStatusTimeout.stop();
    stopObserving();
    m_statusBarHidden = true;
    m_player.reset();
    m_underViewHidden = true;
}

void ZMVideoPlayerDelegate::closeButtonClicked() {
    closePlayer();
    if (m_observer) {
        m_observer->onClosePressed();
    }
}

void ZMVideoPlayerDelegate::closeVideo() {
    endWith(VideoPlayerImplBase::END_USER_EXITED);
}

void ZMVideoPlayerDelegate::showThePlayer() {
    // A hide still pending from hideThePlayer() would otherwise take the view off screen again
    // shortly after it is shown.
    m_hideAnimation.stop();
    m_viewOnScreen = true;
    m_underViewHidden = false;
    m_statusBarHidden = !(m_player && m_player->playing);
}

void ZMVideoPlayerDelegate::hideThePlayer() {
    m_underViewHidden = true;
    m_hideAnimation.start(HIDE_SECONDS, [this] { m_viewOnScreen = false; });
}

void ZMVideoPlayerDelegate::addExtraButtonWithIdentifier(const std::string& buttonId,
                                                         const std::string& image, int position,
                                                         float imageWidth, float imageHeight) {
    float x;
    // With a root width of 480 and an image width of 40, x is 10 on the left, 220 in the centre
    // and 430 on the right. Any other position value counts as right.
    if (position == BUTTON_LEFT) {
        x = 10;
    } else if (position == BUTTON_CENTRE) {
        x = (m_rootWidth - imageWidth) / 2;
    } else {
        x = m_rootWidth - imageWidth - 10;
    }
    m_extraButtons.push_back(std::make_unique<ExtraButton>(
        buttonId, image, x, (m_rootHeight - imageHeight) / 2, imageWidth, imageHeight));
}

void ZMVideoPlayerDelegate::showExtraButtons() {
    for (const auto& button : m_extraButtons) {
        button->setVisible(true, true);
    }
}

void ZMVideoPlayerDelegate::movieLoadStateChanged(int loadState) {
    if (!m_player) {
        return;
    }
    m_player->loadState = loadState;
    // Tested before the stall bit, so a state with both bits set still starts playback. Other
    // states are just stored, for onLoadTimeout() to look at.
    if (loadState & LOAD_PLAYTHROUGH_OK) {
        readyToPlay();
    } else if (loadState & LOAD_STALLED) {
        m_spinning = true;
    }
}

void ZMVideoPlayerDelegate::moviePlaybackStateChanged(bool playing) {
    if (!m_player) {
        return;
    }
    m_player->playing = playing;
    for (const auto& button : m_extraButtons) {
        if (playing) {
            button->startTimer();
        } else {
            button->cancelTimer();
        }
    }
}

void ZMVideoPlayerDelegate::moviePlaybackFinished(int reason, const std::string& errorDomain, int errorCode) {
    if (!m_player) {
        return;
    }
    // An unlisted reason counts as a normal finish. For a playback error both domain and code must
    // match: -1009 from another domain gives END_ERROR.
    int endReason = VideoPlayerImplBase::END_FINISHED;
    if (reason == FINISH_USER_EXITED) {
        endReason = VideoPlayerImplBase::END_USER_EXITED;
    } else if (reason == FINISH_PLAYBACK_ERROR) {
        endReason = errorDomain == MEDIA_PLAYER_ERROR_DOMAIN && errorCode == ERROR_NOT_CONNECTED
                        ? VideoPlayerImplBase::END_NETWORK_ERROR
                        : VideoPlayerImplBase::END_ERROR;
    }
    endWith(endReason);
}

void ZMVideoPlayerDelegate::moviePreparationFailed() {
    // A failed preparation ends at once, without the retry that a timeout gets.
    if (m_player) {
        endWith(VideoPlayerImplBase::END_NETWORK_ERROR);
    }
}

void ZMVideoPlayerDelegate::movieControlOverlayOpacityChanged(float opacity) {
    // Only the two ends of the overlay's fade matter; a value between them, such as 0.5, is
    // skipped, since fadeTo() is given its own duration.
    if (opacity != 0.0f && opacity != 1.0f) {
        return;
    }
    for (const auto& button : m_extraButtons) {
        button->fadeTo(opacity, OVERLAY_FADE_SECONDS);
    }
}

void ZMVideoPlayerDelegate::singleTap() {
    const bool playing = m_player && m_player->playing;
    for (const auto& button : m_extraButtons) {
        // Each button is toggled by its own state, so a mixed set swaps. One shown while nothing
        // plays gets no timer here; moviePlaybackStateChanged() starts it when playback does.
        const bool show = !button->isVisible();
        button->fadeTo(show ? 1.0f : 0.0f, TOGGLE_SECONDS);
        if (show && playing) {
            button->startTimer();
        } else if (!show) {
            button->cancelTimer();
        }
    }
}

void ZMVideoPlayerDelegate::extraButtonPressed(size_t index) {
    if (index < m_extraButtons.size() && m_observer) {
        // Copied first, so the id stays valid even if the callback changes the buttons.
        const std::string buttonId = m_extraButtons[index]->buttonId();
        m_observer->onExtraButtonPressed(buttonId);
    }
}

} // namespace pf
