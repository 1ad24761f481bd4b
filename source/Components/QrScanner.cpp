/*
 * Passes camera frames to the decoder and keeps the latest result for polling. A frame is copied
 * into m_frame and decoded by processFrame(), which posts the outcome as an event; qrRecognized()
 * then stores it and frees the worker slot for the next frame. Camera status reports drive the
 * setup: success sets the resolution, anything else closes the camera.
 */
#include "Components/QrScanner.h"

#include <lang/Log.h>
#include <lang/System.h>

const lang::event::Event<void(bool, std::string)> QrScanner::EVENT_QR_RECOGNIZED;

QrScanner::QrScanner() {
    m_link = lang::event::listen(EVENT_QR_RECOGNIZED,
                                 [this](bool found, const std::string& text) { qrRecognized(found, text); });
}

QrScanner::~QrScanner() {
    // The worker reads the frame buffer: let it finish first.
    m_worker = nullptr;
    m_link = nullptr;
    m_camera = nullptr;
}

void QrScanner::start() {
    if (m_camera)
        return;
    if (pf::Camera::isSupported() && pf::Camera::isAvailable(m_position)) {
        m_camera = new pf::Camera(m_position, this);
    } else if (m_position == pf::Camera::POSITION_FRONT && pf::Camera::isSupported() &&
               pf::Camera::isAvailable(pf::Camera::POSITION_BACK)) {
        // Remembered so that getPosition() reports the camera really opened.
        m_position = pf::Camera::POSITION_BACK;
        m_camera = new pf::Camera(pf::Camera::POSITION_BACK, this);
    }
}

void QrScanner::closeCamera() {
    m_camera = nullptr;
    // The next start() tries the front camera first again, even after a fallback to the back one.
    m_position = pf::Camera::POSITION_FRONT;
}

void QrScanner::stop() {
    if (m_camera)
        closeCamera();
}

pf::Camera::Size QrScanner::selectResolution(const std::vector<pf::Camera::Size>& sizes) {
    pf::Camera::Size chosen{0, 0};
    for (const pf::Camera::Size& size : sizes) {
        lang::log::log("RESOLUTION", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "SupportedResolution %dx%d", size.width, size.height);
        if (size.width == 640 && size.height == 480)
            return size;
        // Integer division compares the ratio: 1280 x 960 gives 320 and 320, 1280 x 720 gives 240
        // and 320. Sizes a few pixels off 4:3 can pass too. Of equally wide sizes the first listed
        // stays.
        if (size.width > chosen.width && size.height / 3 == size.width / 4)
            chosen = size;
    }
    return chosen;
}

void QrScanner::configure() {
    if (!m_camera)
        return;
    const std::vector<pf::Camera::Size> sizes = m_camera->getSupportedImageResolutions();
    const pf::Camera::Size chosen = selectResolution(sizes);
    // With no matching size, the camera keeps the resolution it has.
    if (chosen.width > 0 && chosen.height > 0) {
        lang::log::log("RESOLUTION", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "SelSize %d - %d - %lu", chosen.width, chosen.height,
                       static_cast<unsigned long>(sizes.size()));
        m_camera->setImageResolution(chosen);
    }
}

void QrScanner::onCameraStatus(pf::Camera::Status status, const std::string&) {
    if (status == pf::Camera::STATUS_OK)
        configure();
    else
        stop();
}

void QrScanner::onFrameAvailable(unsigned char* data, unsigned long size, int width, int height) {
    // A set m_worker means m_frame may still be being read, so it must not be overwritten. The
    // slot is freed by qrRecognized(), not when decoding ends.
    if (m_worker)
        return;
    m_frame.assign(data, data + size);
    if (lang::System::clockStopped()) {
        // A run whose clock follows its frames decodes here, so that the result reaches the same frame in
        // every run.
        processFrame(width, height);
        return;
    }
    m_worker = new lang::Thread([this, width, height] { processFrame(width, height); }, true);
}

void QrScanner::processFrame(int width, int height) {
    const std::string text = m_decoder.processFrame(m_frame.data(), m_frame.size(), width, height);
    // Posted even when nothing was found; without it m_worker would stay set and all later frames
    // would be dropped.
    lang::event::post(EVENT_QR_RECOGNIZED, !text.empty(), text);
}

void QrScanner::qrRecognized(bool found, const std::string& text) {
    m_worker = nullptr;
    // Each result replaces the last, so a frame without a code also clears the flag.
    m_recognized = found;
    m_text = text;
}
