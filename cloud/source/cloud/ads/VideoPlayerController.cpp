/*
 * Takes a video from load to end: the backend loads and plays the media and calls back, and the
 * listeners hear how it ended. m_loadState goes from IDLE to LOADING, then to READY or FAILED, and
 * fullyStop takes it back to IDLE. Showing is tracked apart from that: m_presented is what was
 * asked for, m_isBeingPresentedOrDismissed marks a transition under way, and
 * m_shouldDismissWhenVisible leaves a dismissal to viewDidAppear. Playback starts once the video
 * is both READY and presented, in whichever order that happens.
 */
#include <algorithm>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/Utils.h>
#include <cloud/ads/VideoBackend.h>
#include <cloud/ads/VideoPlayerController.h>
#include <filesystem>
#include <io/DirectoryRoots.h>
#include <lang/Log.h>
#include <utility>

namespace nimbl::ads {

namespace {

const char* const VIDEO_PLAYER_TAG = "Ads/VideoPlayer";

/// Whether `path` names a file inside `folder` once links and ".." are resolved.
bool liesInside(const std::string& path, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const std::string fileText = file.string();
    // The closing slash keeps siblings out: with the root /cache/ads, /cache/ads2/x is not inside,
    // and neither is the root itself.
    std::string rootText = root.string();
    if (rootText.empty() || rootText.back() != '/')
        rootText += '/';
    return fileText.size() > rootText.size() && fileText.compare(0, rootText.size(), rootText) == 0;
}

} // namespace

VideoPlayerController::VideoPlayerController(VideoPlayer& front, std::shared_ptr<VideoBackend> backend)
    : m_front(&front), m_backend(std::move(backend)) {}

VideoPlayerController::~VideoPlayerController() {
    m_spinning = false;
    // fullyStop still calls the backend, so it comes before forget. The backend is shared and may
    // outlive this controller, so it has to drop its pointer.
    fullyStop();
    m_backend->forget(*this);
}

void VideoPlayerController::addListener(VideoPlayer::Listener* listener) {
    // Null is ignored, and a listener is in the list at most once.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void VideoPlayerController::removeListener(VideoPlayer::Listener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

std::string VideoPlayerController::playableFolder() {
    return io::detail::fileCachePath() + ContentCache::s_cacheRoot + "/";
}

bool VideoPlayerController::load(const std::string& path) {
    // One video at a time: a new load is taken only after fullyStop or a failed load.
    if (m_loadState == LOADING || m_loadState == READY)
        return false;
    std::string url;
    if (!path.empty() && path[0] == '/') {
        if (!liesInside(path, playableFolder())) {
            lang::log::log(VIDEO_PLAYER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Refused to play a file outside the ad cache");
            return false;
        }
        url = "file://" + path;
    } else if (utils::isWebUrl(path)) {
        url = path;
    } else if (path.find(':') != std::string::npos) {
        lang::log::log(VIDEO_PLAYER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Refused to play a URL that is not http or https");
        return false;
    } else {
        lang::log::log(VIDEO_PLAYER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to create an NSURL for the given resource");
        return false;
    }
    // Set before the call, so that loaded() is accepted even if the backend answers within
    // loadMedia.
    m_loadState = LOADING;
    m_backend->loadMedia(*this, url);
    return true;
}

void VideoPlayerController::loaded(bool ok) {
    // An answer that arrives after fullyStop belongs to a load already given up.
    if (m_loadState != LOADING)
        return;
    if (!ok) {
        loadingFailed();
        return;
    }
    m_loadState = READY;
    if (m_presented)
        startPlaying();
}

void VideoPlayerController::loadingFailed() {
    m_loadState = FAILED;
    // With nothing presented no listener is told; a later present() refuses the FAILED state.
    if (!m_presented)
        return;
    // A view cannot be dismissed while it is still appearing: viewDidAppear does it and reports
    // the failure.
    if (m_isBeingPresentedOrDismissed) {
        m_shouldDismissWhenVisible = true;
        return;
    }
    dismiss();
    signalVideoEnded(true, 0);
}

void VideoPlayerController::stalled() {
    if (!m_playing)
        return;
    // Read before dismiss(): the backend may complete the dismissal within that call, and
    // fullyStop then leaves IDLE, for which the percentage is 0.
    const float percent = percentCompleted();
    dismiss();
    signalVideoEnded(true, percent);
}

void VideoPlayerController::reachedEnd() {
    playbackEnded(false);
}

void VideoPlayerController::failedToPlayToEnd() {
    playbackEnded(true);
}

void VideoPlayerController::playbackEnded(bool failed) {
    if (m_isBeingPresentedOrDismissed) {
        m_shouldDismissWhenVisible = true;
        return;
    }
    const float percent = percentCompleted();
    // Brings the overlay to the final position before the view goes.
    doUpdate();
    dismiss();
    signalVideoEnded(failed, percent);
}

float VideoPlayerController::percentCompleted() const {
    const double duration = m_backend->duration(*this);
    // A percentage needs loaded media of known length: 15 seconds of 60 give 25, anything unknown
    // gives 0.
    if (m_loadState != READY || duration <= 0)
        return 0;
    return static_cast<float>(m_backend->currentTime(*this) / duration * 100);
}

void VideoPlayerController::signalVideoEnded(bool failed, float percent) {
    // The loop runs over a copy, because a listener may add or remove listeners from its callback.
    const std::vector<VideoPlayer::Listener*> listeners = m_listeners;
    for (VideoPlayer::Listener* listener : listeners)
        listener->onVideoEnded(*m_front, std::string(), failed, percent);
}

void VideoPlayerController::signalControlClicked(const std::string& control, float percent) {
    const std::vector<VideoPlayer::Listener*> listeners = m_listeners;
    for (VideoPlayer::Listener* listener : listeners)
        listener->onCustomControlClicked(*m_front, std::string(), control, percent);
}

void VideoPlayerController::present() {
    if (m_presented || m_isBeingPresentedOrDismissed)
        return;
    if (m_loadState != LOADING && m_loadState != READY) {
        lang::log::log(VIDEO_PLAYER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Show without load");
        return;
    }
    // Set before the backend is called, which may get as far as viewDidAppear within present; a
    // dismissal made there needs it.
    m_presented = true;
    // A dismissal left over from an earlier showing must not close this one.
    m_shouldDismissWhenVisible = false;
    if (m_loadState == READY)
        startPlaying();
    m_backend->present(*this);
}

void VideoPlayerController::dismiss() {
    if (!m_presented)
        return;
    if (m_isBeingPresentedOrDismissed) {
        m_shouldDismissWhenVisible = true;
        return;
    }
    // Cleared first, since viewDidDisappear calls fullyStop only when the video is no longer
    // presented.
    m_presented = false;
    m_backend->dismiss(*this);
}

void VideoPlayerController::startPlaying() {
    // m_updating stays set until fullyStop, so this start is made once per load; later resumes
    // call the backend's play directly.
    if (m_updating)
        return;
    m_spinning = false;
    m_playing = true;
    m_backend->play(*this);
    // onStart comes before the first update, because it decides whether the countdown label shows,
    // and onUpdate goes by that.
    if (m_overlay)
        m_overlay->onStart(m_backend->duration(*this));
    doUpdate();
    m_updating = true;
}

void VideoPlayerController::tick() {
    if (m_updating)
        doUpdate();
}

void VideoPlayerController::doUpdate() {
    if (m_overlay)
        m_overlay->onUpdate(m_backend->currentTime(*this), m_backend->duration(*this));
}

void VideoPlayerController::fullyStop() {
    m_playing = false;
    if (m_overlay)
        m_overlay->onEnd();
    m_updating = false;
    // In IDLE the backend holds nothing of this controller's to unload.
    if (m_loadState != IDLE)
        m_backend->unload(*this);
    m_loadState = IDLE;
}

void VideoPlayerController::appActivated() {
    if (m_loadState == READY && m_onScreen) {
        m_playing = true;
        m_backend->play(*this);
    }
}

void VideoPlayerController::appDeactivated() {
    // While this is false, stalled() ignores the backend, so a stall in the background does not
    // end the video.
    m_playing = false;
    if (m_overlay)
        m_overlay->onHidden();
}

void VideoPlayerController::setMode(VideoPlayer::UIMode mode, const std::string& properties) {
    if (mode == VideoPlayer::OVERLAY) {
        if (!m_overlay) {
            m_overlay = std::make_unique<VideoOverlay>();
            m_overlay->setDelegate(this);
        }
        m_overlay->setProperties(properties);
    } else if (m_overlay) {
        m_overlay->setDelegate(nullptr);
        m_overlay.reset();
    }
}

void VideoPlayerController::layout(float width, float height) {
    if (m_overlay)
        m_overlay->setFrame(width, height);
}

void VideoPlayerController::viewWillAppear() {
    m_isBeingPresentedOrDismissed = true;
    // The spinner is for a load still under way; a view about to be dismissed does without it.
    if (m_loadState != READY && !m_shouldDismissWhenVisible)
        m_spinning = true;
}

void VideoPlayerController::viewDidAppear() {
    // Cleared before the dismiss() below, which would otherwise put itself off again.
    m_isBeingPresentedOrDismissed = false;
    m_onScreen = true;
    if (m_shouldDismissWhenVisible) {
        const float percent = percentCompleted();
        // Like the percentage, this is read before dismiss() can take m_loadState back to IDLE.
        const bool failed = m_loadState == FAILED;
        dismiss();
        signalVideoEnded(failed, percent);
    } else if (m_loadState == READY) {
        // Resumes a video whose view had gone out of sight. On a first showing startPlaying has
        // already called play, so a backend must bear the repeated call.
        m_playing = true;
        m_backend->play(*this);
    }
}

void VideoPlayerController::viewWillDisappear() {
    m_isBeingPresentedOrDismissed = true;
    if (m_loadState == READY && m_playing) {
        m_playing = false;
        m_backend->pause(*this);
    }
}

void VideoPlayerController::viewDidDisappear() {
    m_isBeingPresentedOrDismissed = false;
    m_onScreen = false;
    // Comes before fullyStop, whose onEnd forgets that the link was opened.
    if (m_overlay)
        m_overlay->onHidden();
    // A view that is still presented is only out of sight: its media stays loaded for the next
    // viewDidAppear.
    if (!m_presented)
        fullyStop();
    m_spinning = false;
}

void VideoPlayerController::tapped() {
    if (m_overlay)
        m_overlay->onTap(m_playing);
}

void VideoPlayerController::onSkipped() {
    // Read before dismiss(), for the same reason as in stalled(). A skip is reported as an end
    // without failure.
    const float percent = percentCompleted();
    dismiss();
    signalVideoEnded(false, percent);
}

void VideoPlayerController::onLinkTapped() {
    // A tap on the link does not dismiss the video; the listeners learn how far it had played.
    signalControlClicked("link", percentCompleted());
}

} // namespace nimbl::ads
