/*
 * Passes a video player's calls to its VideoPlayerController and chooses the backend it plays on.
 * Players made while the same backend is set share it.
 */
#include <cloud/ads/SimulatedVideoBackend.h>
#include <cloud/ads/VideoPlayer.h>
#include <cloud/ads/VideoPlayerController.h>

namespace nimbl::ads {

namespace {

std::shared_ptr<VideoBackend>& videoBackendSlot() {
    static std::shared_ptr<VideoBackend> backend;
    return backend;
}

} // namespace

// The controller keeps this player's address, to name it to the listeners.
VideoPlayer::VideoPlayer() : m_controller(new VideoPlayerController(*this, backend())) {}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::addListener(Listener* listener) {
    m_controller->addListener(listener);
}

void VideoPlayer::removeListener(Listener* listener) {
    m_controller->removeListener(listener);
}

bool VideoPlayer::load(const std::string& path) {
    return m_controller->load(path);
}

void VideoPlayer::show() {
    m_controller->present();
}

void VideoPlayer::hide() {
    m_controller->dismiss();
}

void VideoPlayer::setUIMode(UIMode mode, const std::string& properties) {
    m_controller->setMode(mode, properties);
}

void VideoPlayer::setBackend(std::shared_ptr<VideoBackend> backend) {
    // Existing players keep their backend; the new one serves players made later. After a null,
    // the next player gets a new simulated backend.
    videoBackendSlot() = std::move(backend);
}

std::shared_ptr<VideoBackend> VideoPlayer::backend() {
    std::shared_ptr<VideoBackend>& slot = videoBackendSlot();
    if (!slot)
        slot = std::make_shared<SimulatedVideoBackend>();
    return slot;
}

} // namespace nimbl::ads
