#include "linux/CameraFrameFolder.h"
#include "linux/CameraFrames.h"
#include "linux/CameraV4L2.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <functional>
#include <io/ReadBounds.h>
#include <io/SystemError.h>
#include <lang/EventQueue.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
#include <lang/System.h>
#include <lang/Thread.h>
#include <map>
#include <mutex>
#include <pf/Camera.h>
#include <pf/CameraListener.h>
#include <string>
#include <thread>
#include <util/Settings.h>

namespace pf {

void CameraListener::onFrameAvailable(unsigned char*, unsigned long, int, int) {}

unsigned char* CameraListener::getBuffer(unsigned long size) {
    m_buffer.resize(size, 0);
    return m_buffer.data();
}

void CameraListener::onCameraStatus(Camera::Status, const std::string&) {}

namespace {

constexpr Camera::Size PRESETS[] = {{352, 288}, {640, 480}, {1280, 720}, {1920, 1080}, {960, 540}};

/// Whether a frame file of every preset size fits the bound of a frame file, even as the largest PNG it can
/// be: 16-bit RGBA pixels stored without compression, a filter byte a row, and a mebibyte for its chunks.
constexpr bool presetFramesFitTheirBound() {
    for (const Camera::Size& size : PRESETS) {
        const std::size_t pngBytes =
            (std::size_t(size.width) * 8 + 1) * std::size_t(size.height) + io::bounds::MIB;
        if (pngBytes > io::bounds::CAMERA_FRAME)
            return false;
    }
    return true;
}
static_assert(presetFramesFitTheirBound(), "a frame file of a preset size must fit io::bounds::CAMERA_FRAME");

bool isPreset(Camera::Size size) {
    return std::find(std::begin(PRESETS), std::end(PRESETS), size) != std::end(PRESETS);
}

/// The largest frame of the presets, side by side: no frame file wider or taller is decoded.
constexpr Camera::Size largestPreset() {
    Camera::Size largest{0, 0};
    for (const Camera::Size& size : PRESETS) {
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    return largest;
}
constexpr Camera::Size LARGEST_FRAME = largestPreset();

/// What the shutdown calls a camera's thread.
const char* const CAMERA_WORK = "the camera";

/// The one thread, shared by all cameras, that performs every session change in order.
class SerialQueue {
public:
    static SerialQueue& instance() {
        static SerialQueue queue;
        return queue;
    }

    void add(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    ~SerialQueue() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    SerialQueue() : m_thread([this] { run(); }) {}

    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

/// What posted deliveries need: the listener and the flag that lets calls through.
/// Deliveries keep it alive; the camera clears the flag before it goes.
struct Delivery {
    CameraListener* listener = nullptr;
    std::atomic<bool> enabled{true};
    std::atomic<bool> framePending{false};

    static void status(const std::shared_ptr<Delivery>& self, Camera::Status status,
                       const std::string& message) {
        lang::event::detail::addQueue(0, [self, status, message] {
            if (self->enabled && self->listener)
                self->listener->onCameraStatus(status, message);
        });
    }
};

std::string framesFolder() {
    return util::Settings::instance().getString("cameraFrames", "");
}

/// Capture devices, looked up when the folder source is not chosen and the setting "cameraDevices" does not
/// turn them off.
std::vector<std::string> devices() {
    if (!framesFolder().empty() || !util::Settings::instance().getBool(Camera::DEVICES_SETTING))
        return {};
    return camera::listV4L2Devices();
}

} // namespace

class Camera::Impl {
public:
    Impl(CameraListener* listener, const std::string& folder, const std::string& device)
        : m_delivery(std::make_shared<Delivery>()),
          m_interval(1000000 / util::Settings::instance().getWholeNumber(FRAME_RATE_SETTING)) {
        m_delivery->listener = listener;
        if (device.empty())
            listFrames(folder);
        else
            openDevice(device);
    }

    /// Starts the camera's session and its thread, which holds `self` (this camera), so that a thread left
    /// at shutdown never outlives what it uses.
    void start(const std::shared_ptr<Impl>& self) {
        auto delivery = m_delivery;
        const bool haveDevice = m_device != nullptr;
        auto frames = m_frames;
        auto started = m_started;
        // The input is added on the queue: a folder's is its first frame that reads, which may take a
        // while to find.
        SerialQueue::instance().add([delivery, haveDevice, frames, started] {
            const bool haveInput =
                haveDevice || (frames && frames->findFirst([started] { return started->stopping.load(); }));
            if (haveInput)
                Delivery::status(delivery, STATUS_OK, "Camera successfully initialized");
            else
                Delivery::status(delivery, STATUS_INPUT_FAILED,
                                 "Camera initialization failed, unable to add input");
            std::lock_guard<std::mutex> lock(started->mutex);
            started->running = haveInput;
            if (frames && haveInput)
                started->size = frames->size();
            started->decided = true;
            started->wake.notify_all();
        });
        if (m_device)
            m_player = new lang::Thread([self] { self->capture(); }, true);
        else if (m_frames)
            m_player = new lang::Thread([self] { self->play(); }, true);
        if (!m_device && lang::System::clockStopped())
            waitForFirstPost();
    }

    /// Stops the thread and waits for it until lang::Shutdown::waitEnd(), the shutdown's one deadline while
    /// the program quits; a thread still running then (a device that does not answer) is left with this
    /// camera, which it holds.
    void stop() {
        m_delivery->enabled = false;
        {
            std::lock_guard<std::mutex> lock(m_started->mutex);
            m_started->stopping = true;
            m_started->wake.notify_all();
        }
        // Outside the lock: the shutdown's cancel takes it under the shutdown's own.
        if (m_player)
            m_player->joinBeforeDeadline(CAMERA_WORK, "Camera");
    }

    std::vector<Size> supported() const {
        std::vector<Size> sizes;
        if (m_device) {
            for (const Size& preset : PRESETS)
                if (std::find(m_deviceSizes.begin(), m_deviceSizes.end(), preset) != m_deviceSizes.end())
                    sizes.push_back(preset);
        } else {
            std::lock_guard<std::mutex> lock(m_started->mutex);
            if (m_started->running && isPreset(m_started->size))
                sizes.push_back(m_started->size);
        }
        return sizes;
    }

    void setResolution(Size size) {
        if (m_device) {
            // The capture thread switches the stream; a size the device refuses is reported as status 1.
            std::lock_guard<std::mutex> lock(m_started->mutex);
            m_requested = size;
            m_resize = true;
            return;
        }
        // Queued after the input is added, which tells the frames' size.
        auto delivery = m_delivery;
        auto started = m_started;
        SerialQueue::instance().add([delivery, started, size] {
            bool usable = false;
            {
                std::lock_guard<std::mutex> lock(started->mutex);
                usable = started->running && size == started->size;
            }
            if (!usable)
                Delivery::status(delivery, STATUS_RUNTIME_ERROR, "Setting camera resolution failed");
        });
    }

private:
    struct Start {
        std::mutex mutex;
        std::condition_variable wake;
        bool decided = false;
        bool running = false;
        /// Raised by the camera's destruction or the shutdown; read without the lock by the frames' reads.
        std::atomic<bool> stopping{false};
        bool firstFramePosted = false;
        /// The frames' size, once decided.
        Size size{0, 0};
    };

    /// A run whose clock follows its frames (lang::System::clockStopped) finds the status and the first
    /// frame of a frames folder queued when the camera is made, so that both reach the same frame in every
    /// run, however fast its threads; the frames after the first keep real time. The wait ends when the
    /// camera stops, and after FIRST_FRAME_WAIT at most: it cannot see a quit signal, which the frame loop
    /// looks at once the wait is over.
    void waitForFirstPost() {
        constexpr std::chrono::seconds FIRST_FRAME_WAIT{2};
        std::unique_lock<std::mutex> lock(m_started->mutex);
        m_started->wake.wait_for(lock, FIRST_FRAME_WAIT, [this] {
            return m_started->stopping ||
                   (m_started->decided && (!m_started->running || m_started->firstFramePosted));
        });
    }

    /// Finds the frame files of `folder`, without reading them: the queue and the player read each as it is
    /// needed.
    void listFrames(const std::string& folder) {
        std::vector<std::string> names;
        int openError = 0;
        camera::listFrameFiles(folder, names, openError); // a folder that cannot be opened plays no frame
        m_frames = std::make_shared<camera::FrameFolder>(folder, std::move(names), LARGEST_FRAME);
    }

    void openDevice(const std::string& path) {
        auto device = std::make_unique<camera::V4L2Capture>();
        std::string error;
        if (!device->open(path, error)) {
            lang::log::log("Camera", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING, "%s",
                           error.c_str());
            return;
        }
        for (const auto& size : device->frameSizes())
            m_deviceSizes.push_back({size.first, size.second});
        m_device = std::move(device);
    }

    void post(const std::shared_ptr<const camera::LumaFrame>& frame) {
        // Late frames are dropped: at most one frame waits for the main thread.
        if (m_delivery->framePending.exchange(true))
            return;
        auto delivery = m_delivery;
        lang::event::detail::addQueue(0, [delivery, frame] {
            delivery->framePending = false;
            if (!delivery->enabled || !delivery->listener)
                return;
            std::vector<unsigned char> bytes = frame->bytes;
            delivery->listener->onFrameAvailable(bytes.data(), bytes.size(), frame->width, frame->height);
        });
    }

    void capture() {
        {
            std::unique_lock<std::mutex> lock(m_started->mutex);
            m_started->wake.wait(lock, [this] { return m_started->decided || m_started->stopping; });
            if (!m_started->running || m_started->stopping)
                return;
        }
        std::string error;
        if (!m_device->start(0, 0, error)) {
            Delivery::status(m_delivery, STATUS_OUTPUT_FAILED, "Failed at setting the output");
            return;
        }
        for (;;) {
            Size requested{0, 0};
            {
                std::lock_guard<std::mutex> lock(m_started->mutex);
                if (m_started->stopping)
                    break;
                if (m_resize) {
                    requested = m_requested;
                    m_resize = false;
                }
            }
            if (requested.width > 0 && !m_device->start(requested.width, requested.height, error)) {
                Delivery::status(m_delivery, STATUS_RUNTIME_ERROR, "Setting camera resolution failed");
                if (!m_device->start(0, 0, error)) {
                    Delivery::status(m_delivery, STATUS_RUNTIME_ERROR, error);
                    break;
                }
            }
            auto frame = std::make_shared<camera::LumaFrame>();
            if (m_device->read(*frame, 100))
                post(frame);
        }
        m_device->stop();
    }

    /// Posts the folder's frames in a loop, each as it comes from the folder; the queue has found the first
    /// one when it decides on the input. A folder whose frames all stop reading plays no more.
    void play() {
        {
            std::unique_lock<std::mutex> lock(m_started->mutex);
            m_started->wake.wait(lock, [this] { return m_started->decided || m_started->stopping; });
            if (!m_started->running)
                return;
        }
        const auto stopping = [started = m_started] { return started->stopping.load(); };
        while (!stopping()) {
            // Read without the lock, which the camera's destruction and the shutdown take.
            const std::shared_ptr<const camera::LumaFrame> frame = m_frames->next(stopping);
            std::unique_lock<std::mutex> lock(m_started->mutex);
            if (!frame) {
                m_started->wake.wait(lock, stopping);
                break;
            }
            post(frame);
            if (!m_started->firstFramePosted) {
                m_started->firstFramePosted = true;
                m_started->wake.notify_all();
            }
            m_started->wake.wait_for(lock, m_interval, stopping);
        }
    }

    std::shared_ptr<Delivery> m_delivery;
    std::shared_ptr<Start> m_started = std::make_shared<Start>();
    /// The frames folder's frames; null for a device.
    std::shared_ptr<camera::FrameFolder> m_frames;
    std::chrono::microseconds m_interval;
    std::unique_ptr<camera::V4L2Capture> m_device;
    std::vector<Size> m_deviceSizes;
    Size m_requested{0, 0};
    bool m_resize = false;
    lang::Ptr<lang::Thread> m_player;
    /// Stops the thread's work as soon as the process quits.
    lang::Shutdown::Cancel m_cancel{CAMERA_WORK, [started = m_started] {
                                        std::lock_guard<std::mutex> lock(started->mutex);
                                        started->stopping = true;
                                        started->wake.notify_all();
                                    }};
};

Camera::Camera(Position position, CameraListener* listener) {
    // The folder source is one back camera. Capture devices tell no position: a request for a
    // position matches none of them and takes the last one listed, no preference takes the first.
    const std::string folder = framesFolder();
    const std::vector<std::string> found = devices();
    if (folder.empty() && found.empty())
        throw lang::Exception(lang::Format("Camera not available"));
    std::string device;
    if (folder.empty())
        device = position == POSITION_BACK || position == POSITION_FRONT ? found.back() : found.front();
    m_impl = std::make_shared<Impl>(listener, folder, device);
    m_impl->start(m_impl);
}

Camera::~Camera() {
    m_impl->stop();
}

void Camera::checkFramesFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::vector<std::string> notRegular;
    int error = 0;
    if (!camera::listFrameFiles(folder, names, error, &notRegular)) {
        throw lang::Exception(lang::Format("Cannot open the camera frames folder {0}: errno {1} ({2})",
                                           folder, error, io::errorText(error)));
    }
    if (!notRegular.empty()) {
        throw lang::Exception(
            lang::Format("The camera frames folder {0} holds {1}, which is not a regular file", folder,
                         notRegular.front()));
    }
    for (const std::string& name : names) {
        camera::LumaFrame frame;
        std::string unread;
        if (camera::readFrameFile(folder + "/" + name, LARGEST_FRAME, frame, unread)) {
            return;
        }
    }
    throw lang::Exception(
        lang::Format("The camera frames folder {0} holds no readable frame (.pgm or .png)", folder));
}

bool Camera::isSupported() {
    return !framesFolder().empty() || !devices().empty();
}

bool Camera::isAvailable(Position position) {
    return position == POSITION_BACK && isSupported();
}

std::vector<Camera::Size> Camera::getSupportedImageResolutions() {
    return m_impl->supported();
}

void Camera::setImageResolution(Size size) {
    if (!isPreset(size))
        throw lang::Exception(lang::Format("Camera resolution not supported"));
    m_impl->setResolution(size);
}

} // namespace pf
