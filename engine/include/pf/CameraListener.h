#pragma once

#include <pf/Camera.h>
#include <string>
#include <vector>

namespace pf {

/// Receives a camera's frames and status reports, always on the main thread.
///
/// Owned by the caller; it must outlive the camera it is handed to.
class CameraListener {
public:
    /// One frame: a block that begins with the luma plane, width bytes per row, top row first.
    /// The bytes are valid only during the call. The default does nothing.
    virtual void onFrameAvailable(unsigned char* data, unsigned long size, int width, int height);

    /// Resizes the listener's byte buffer to `size` bytes (new bytes are 0, a longer buffer is cut)
    /// and returns its first byte. The camera never calls it.
    virtual unsigned char* getBuffer(unsigned long size);

    /// A status report with its message text. The default does nothing.
    virtual void onCameraStatus(Camera::Status status, const std::string& message);

protected:
    virtual ~CameraListener() = default;

private:
    std::vector<unsigned char> m_buffer;
};

} // namespace pf
