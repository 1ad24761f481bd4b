/*
 * Plays a video on timers alone, without opening the media behind the URL. A load ends from
 * m_loadTimer; after that m_clock moves the time on by one second at each firing and reports to
 * the player last given to loadMedia, play or present. With m_holdLoads or m_holdTransitions set,
 * that step waits until finishLoad, failLoad or endTransition is called.
 */
#include <cloud/ads/SimulatedVideoBackend.h>
#include <cloud/ads/VideoPlayerController.h>

namespace nimbl::ads {

SimulatedVideoBackend::SimulatedVideoBackend() {
    m_loadTimer.setHandler([this] { finishLoad(); });
    m_clock.setHandler([this] { secondPassed(); });
}

SimulatedVideoBackend::~SimulatedVideoBackend() = default;

void SimulatedVideoBackend::loadMedia(VideoPlayerController& player, const std::string& url) {
    m_player = &player;
    m_url = url;
    m_loaded = false;
    m_time = 0;
    if (!m_holdLoads)
        m_loadTimer.start(0);
}

void SimulatedVideoBackend::finishLoad() {
    m_loadTimer.cancel();
    if (!m_player)
        return;
    m_loaded = true;
    // The duration is fixed for each load: a later change of m_duration counts from the next
    // finishLoad.
    m_loadedDuration = m_duration;
    m_player->loaded(true);
}

void SimulatedVideoBackend::failLoad() {
    m_loadTimer.cancel();
    if (m_player)
        m_player->loaded(false);
}

void SimulatedVideoBackend::play(VideoPlayerController& player) {
    m_player = &player;
    // A repeated call must not start the running clock anew: the player calls play again once its
    // view has appeared.
    if (!m_loaded || m_playing)
        return;
    m_playing = true;
    m_clock.start(1);
}

void SimulatedVideoBackend::pause(VideoPlayerController&) {
    m_playing = false;
    m_clock.cancel();
}

void SimulatedVideoBackend::secondPassed() {
    if (!m_playing || !m_player)
        return;
    m_time += 1;
    // With a duration of 2.5 the third second gives 3, cut back to 2.5, so the player works out
    // 100 percent.
    if (m_time >= m_loadedDuration) {
        m_time = m_loadedDuration;
        m_playing = false;
        m_player->reachedEnd();
        return;
    }
    // Restarted before the tick, so that a pause made within it still stops the clock.
    m_clock.start(1);
    m_player->tick();
}

void SimulatedVideoBackend::stall() {
    m_playing = false;
    m_clock.cancel();
    if (m_player)
        m_player->stalled();
}

void SimulatedVideoBackend::failPlayback() {
    m_playing = false;
    m_clock.cancel();
    if (m_player)
        m_player->failedToPlayToEnd();
}

void SimulatedVideoBackend::unload(VideoPlayerController&) {
    m_playing = false;
    m_loaded = false;
    m_clock.cancel();
    m_loadTimer.cancel();
}

double SimulatedVideoBackend::currentTime(const VideoPlayerController&) const {
    return m_time;
}

double SimulatedVideoBackend::duration(const VideoPlayerController&) const {
    return m_loaded ? m_loadedDuration : 0;
}

void SimulatedVideoBackend::present(VideoPlayerController& player) {
    m_player = &player;
    player.layout(1024, 768);
    player.viewWillAppear();
    if (m_holdTransitions) {
        m_transition = APPEARING;
        return;
    }
    m_onScreen = true;
    player.viewDidAppear();
}

void SimulatedVideoBackend::dismiss(VideoPlayerController& player) {
    player.viewWillDisappear();
    if (m_holdTransitions) {
        m_transition = DISAPPEARING;
        return;
    }
    m_onScreen = false;
    player.viewDidDisappear();
}

void SimulatedVideoBackend::endTransition() {
    // Cleared before the callback: viewDidAppear can dismiss the player, and a held dismiss stores
    // a new transition here.
    const Transition transition = m_transition;
    m_transition = NO_TRANSITION;
    if (!m_player || transition == NO_TRANSITION)
        return;
    m_onScreen = transition == APPEARING;
    if (m_onScreen)
        m_player->viewDidAppear();
    else
        m_player->viewDidDisappear();
}

void SimulatedVideoBackend::forget(VideoPlayerController& player) {
    // The backend can serve several players; one that goes must not stop the current one.
    if (m_player != &player)
        return;
    m_player = nullptr;
    m_playing = false;
    m_transition = NO_TRANSITION;
    m_clock.cancel();
    m_loadTimer.cancel();
}

} // namespace nimbl::ads
