#pragma once

#include "Components/QrDecoder.h"

#include <lang/Event.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <pf/Camera.h>
#include <pf/CameraListener.h>
#include <string>
#include <vector>

/// Turns the camera into a stream of decoded QR texts.
///
/// Frames are copied and decoded on a worker thread, one at a time; frames that arrive meanwhile are
/// dropped. Each result comes back to the main thread through EVENT_QR_RECOGNIZED. While the process clock
/// is stopped (a run whose clock follows its frames, lang::System) a frame is decoded at once on the main
/// thread, so that its result reaches the same frame in every run. Main thread only.
class QrScanner : public pf::CameraListener {
public:
    /// Posted by the worker with (found, text).
    static const lang::event::Event<void(bool, std::string)> EVENT_QR_RECOGNIZED;

    QrScanner();
    ~QrScanner();

    QrScanner(const QrScanner&) = delete;
    QrScanner& operator=(const QrScanner&) = delete;

    /// Opens the front camera, or the back one when there is no front one; nothing while one is open.
    void start();

    /// Releases the camera; a decode already running finishes normally.
    void stop();

    /// Chooses and sets the capture size of the open camera.
    void configure();

    /// 640 × 480 when listed, else the widest 4:3 size, else (0, 0).
    static pf::Camera::Size selectResolution(const std::vector<pf::Camera::Size>& sizes);

    void onFrameAvailable(unsigned char* data, unsigned long size, int width, int height) override;
    void onCameraStatus(pf::Camera::Status status, const std::string& message) override;

    /// The worker's body (or the decode of a run whose clock is stopped).
    void processFrame(int width, int height);

    /// The result handler, on the main thread.
    void qrRecognized(bool found, const std::string& text);

    bool isRecognized() const { return m_recognized; }
    void clearRecognized() { m_recognized = false; }
    const std::string& getText() const { return m_text; }
    bool isCameraOpen() const { return m_camera != nullptr; }
    pf::Camera::Position getPosition() const { return m_position; }

private:
    void closeCamera();

    bool m_recognized = false;
    std::string m_text;
    lang::Ptr<pf::Camera> m_camera;
    QrDecoder m_decoder;
    lang::Ptr<lang::event::Link> m_link;
    std::vector<unsigned char> m_frame;
    lang::Ptr<lang::Thread> m_worker;
    pf::Camera::Position m_position = pf::Camera::POSITION_FRONT;
};
