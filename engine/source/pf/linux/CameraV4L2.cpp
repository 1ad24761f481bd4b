/*
 * Captures webcam frames through the kernel's V4L2 interface. open() picks a pixel format, start()
 * settles the size, maps the driver's buffers and queues them, and read() takes filled buffers
 * out, converts the newest into a LumaFrame and queues them again. stop() undoes start(), which
 * calls it first and when a later step fails, as does the destructor. The format chosen in open()
 * decides which sizes frameSizes() lists, what start() asks for and which converter read() uses,
 * so open() has to succeed first.
 */
#include "CameraV4L2.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pf::camera {

namespace {

// A signal can interrupt an ioctl, so EINTR means try again; other failures come back as -1 with
// errno set.
int xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

bool isCaptureDevice(int fd) {
    v4l2_capability capability{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) == -1)
        return false;
    // A driver can serve several device nodes: capabilities then covers them all and device_caps
    // only the opened one, so device_caps decides when it is filled in.
    const unsigned caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

} // namespace

std::vector<std::string> listV4L2Devices() {
    std::vector<std::string> devices;
    // Device numbers can have gaps, so a node that does not open is passed over instead of ending
    // the search.
    for (int i = 0; i < 64; ++i) {
        const std::string path = "/dev/video" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd == -1)
            continue;
        if (isCaptureDevice(fd))
            devices.push_back(path);
        ::close(fd);
    }
    return devices;
}

V4L2Capture::~V4L2Capture() {
    stop();
    if (m_fd != -1)
        ::close(m_fd);
}

bool V4L2Capture::open(const std::string& path, std::string& error) {
    m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd == -1 || !isCaptureDevice(m_fd)) {
        error = "cannot capture from " + path;
        return false;
    }
    // NV12 is already luma first; YUYV is what most webcams offer.
    m_format = 0;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The call fails once the index is past the last format, which ends the loop. NV12 wins
    // whichever is listed first, since YUYV is taken only while nothing is chosen.
    for (description.index = 0; xioctl(m_fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        if (description.pixelformat == V4L2_PIX_FMT_NV12)
            m_format = V4L2_PIX_FMT_NV12;
        else if (description.pixelformat == V4L2_PIX_FMT_YUYV && m_format == 0)
            m_format = V4L2_PIX_FMT_YUYV;
    }
    if (m_format == 0) {
        error = "no YUYV or NV12 format on " + path;
        return false;
    }
    return true;
}

std::vector<std::pair<int, int>> V4L2Capture::frameSizes() const {
    std::vector<std::pair<int, int>> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = m_format;
    for (size.index = 0; m_fd != -1 && xioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        // Stepwise and continuous ranges have no single sizes to list, so they leave the result
        // empty.
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
            break;
        sizes.emplace_back(size.discrete.width, size.discrete.height);
    }
    return sizes;
}

bool V4L2Capture::start(int width, int height, std::string& error) {
    // Drivers refuse a format change while buffers are allocated, so a restart releases the
    // earlier ones first.
    stop();
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_fd, VIDIOC_G_FMT, &format) == -1) {
        error = std::strerror(errno);
        return false;
    }
    if (width > 0 && height > 0) {
        format.fmt.pix.width = width;
        format.fmt.pix.height = height;
    }
    format.fmt.pix.pixelformat = m_format;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may adjust the request and still report success, so its answer is compared:
    // asking for 1000 x 700 and getting 960 x 720 fails. With 0 x 0 its size is taken as it is.
    if (xioctl(m_fd, VIDIOC_S_FMT, &format) == -1 || format.fmt.pix.pixelformat != m_format ||
        (width > 0 && (static_cast<int>(format.fmt.pix.width) != width ||
                       static_cast<int>(format.fmt.pix.height) != height))) {
        error = "the device refuses the frame size";
        return false;
    }
    m_width = format.fmt.pix.width;
    m_height = format.fmt.pix.height;
    m_stride = format.fmt.pix.bytesperline;
    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_fd, VIDIOC_REQBUFS, &request) == -1 || request.count < 2) {
        error = "no capture buffers";
        return false;
    }
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(m_fd, VIDIOC_QUERYBUF, &buffer) == -1) {
            error = std::strerror(errno);
            stop();
            return false;
        }
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buffer.m.offset);
        if (start == MAP_FAILED) {
            error = std::strerror(errno);
            stop();
            return false;
        }
        // Recorded before it is queued, so that stop() unmaps it too if queuing fails.
        m_buffers.push_back({start, buffer.length});
        if (xioctl(m_fd, VIDIOC_QBUF, &buffer) == -1) {
            error = std::strerror(errno);
            stop();
            return false;
        }
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_fd, VIDIOC_STREAMON, &type) == -1) {
        error = std::strerror(errno);
        stop();
        return false;
    }
    m_streaming = true;
    return true;
}

void V4L2Capture::stop() {
    if (m_fd == -1)
        return;
    if (m_streaming) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        m_streaming = false;
    }
    // Unmapped before the request for 0 buffers below, because a driver can refuse to free buffers
    // that are still mapped.
    for (const Buffer& buffer : m_buffers)
        munmap(buffer.start, buffer.length);
    if (!m_buffers.empty()) {
        m_buffers.clear();
        v4l2_requestbuffers request{};
        request.count = 0;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        xioctl(m_fd, VIDIOC_REQBUFS, &request);
    }
}

bool V4L2Capture::read(LumaFrame& out, int timeoutMs) {
    if (!m_streaming)
        return false;
    pollfd wait{m_fd, POLLIN, 0};
    // A timeout and a poll error, an interrupting signal included, both count as no frame.
    if (poll(&wait, 1, timeoutMs) <= 0)
        return false;
    v4l2_buffer newest{};
    bool have = false;
    // The descriptor is non-blocking, so the dequeue fails once no filled buffer is left, which
    // ends the loop. With buffers 0, 1 and 2 filled, 0 and 1 go back to the driver unconverted and
    // 2 is kept.
    for (;;) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_DQBUF, &buffer) == -1)
            break;
        if (have)
            xioctl(m_fd, VIDIOC_QBUF, &newest);
        newest = buffer;
        have = true;
    }
    if (!have)
        return false;
    bool ok = false;
    if (newest.index < m_buffers.size()) {
        const auto* data = static_cast<const unsigned char*>(m_buffers[newest.index].start);
        // Bounded by the mapping, so the size given to the converters never exceeds the mapped
        // memory.
        const std::size_t size = std::min<std::size_t>(newest.bytesused, m_buffers[newest.index].length);
        ok = m_format == V4L2_PIX_FMT_NV12 ? convertNv12(data, size, m_width, m_height, m_stride, out)
                                           : convertYuyv(data, size, m_width, m_height, m_stride, out);
    }
    // Queued again only after the conversion, as the driver may overwrite a queued buffer at any
    // time; a failed conversion returns it too.
    xioctl(m_fd, VIDIOC_QBUF, &newest);
    return ok;
}

} // namespace pf::camera
