#pragma once

#include "CameraFrames.h"

#include <string>
#include <utility>
#include <vector>

namespace pf::camera {

/// The video capture devices present, "/dev/videoN" in order.
std::vector<std::string> listV4L2Devices();

/// One V4L2 capture device streaming YUYV or NV12 through memory-mapped buffers.
class V4L2Capture {
public:
    V4L2Capture() = default;
    ~V4L2Capture();
    V4L2Capture(const V4L2Capture&) = delete;
    V4L2Capture& operator=(const V4L2Capture&) = delete;

    /// Opens `path` and checks that it captures video. Returns false with `error` set otherwise.
    bool open(const std::string& path, std::string& error);

    /// The discrete frame sizes the device offers in its chosen format.
    std::vector<std::pair<int, int>> frameSizes() const;

    /// Sets the size (0 x 0 keeps the device's own), maps the buffers and starts streaming.
    bool start(int width, int height, std::string& error);

    /// Stops streaming and unmaps the buffers.
    void stop();

    /// Waits up to `timeoutMs` for a frame; true with `out` filled when one came. Frames that queued
    /// up meanwhile are skipped, so the newest one is returned.
    bool read(LumaFrame& out, int timeoutMs);

private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    int m_fd = -1;
    unsigned m_format = 0;
    int m_width = 0, m_height = 0, m_stride = 0;
    std::vector<Buffer> m_buffers;
    bool m_streaming = false;
};

} // namespace pf::camera
