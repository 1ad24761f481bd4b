#pragma once

#include <cstdint>
#include <lang/Object.h>
#include <memory>
#include <string>
#include <util/SettingRule.h>
#include <vector>

namespace pf {

class CameraListener;

/// A live stream of camera frames, captured from construction to destruction.
///
/// Frames and statuses reach the listener on the main thread, at lang::event::process. The source is
/// a folder of PGM or PNG frames played in a loop (setting "cameraFrameRate", 15 a second by default) when
/// the setting "cameraFrames" names one, otherwise a V4L2 capture device (/dev/video*) when there is one and
/// the setting "cameraDevices" is not false (tests and scripted runs turn it off, so that a webcam never
/// joins). Frames are blocks that begin with the luma plane, width bytes per row; late frames are dropped.
/// Each frame file is read when it is first played, through the opener within io::bounds::CAMERA_FRAME: a
/// file that is refused (above the bound, or no regular file) is skipped with a WARNING "Skipping frame:
/// <path>: <why>", as is a file that does not read, one whose header declares a frame wider or taller than
/// the largest preset (1920 x 1080), which is never decoded, and a frame of another size than the first with
/// "Skipping frame of another size: <name>"; a file skipped is not read again. The first eight frames that
/// read stay decoded; the others are decoded again each time they are played, so that a folder of any length
/// holds these and the one it plays, 18 MB at most. The first frame that reads is found on the camera's queue
/// after construction: the status tells whether there is one, and getSupportedImageResolutions() is empty
/// until then.
///
/// Destroying the camera stops its thread and waits for it, at most until the shutdown's deadline
/// (lang::Shutdown::waitEnd()); a thread still running then (a device that does not answer) holds what it
/// uses and is left. A shutdown that begins stops the thread at once.
class Camera : public lang::Object {
public:
    /// The camera to open; any other value means no preference.
    enum Position { POSITION_BACK = 1, POSITION_FRONT = 2 };

    /// A frame size in pixels.
    struct Size {
        std::int32_t width;
        std::int32_t height;
        bool operator==(const Size& other) const { return width == other.width && height == other.height; }
    };

    /// Status reports handed to the listener with a message text.
    enum Status {
        STATUS_OK = 0,
        STATUS_RUNTIME_ERROR = 1,
        STATUS_INPUT_FAILED = 2,
        STATUS_OUTPUT_FAILED = 3
    };

    /// Opens the camera at `position`, or the last one listed when none is there.
    /// @throws lang::Exception "Camera not available" when there is no camera at all.
    Camera(Position position, CameraListener* listener);
    ~Camera() override;

    /// Whether the device has a camera.
    static bool isSupported();

    /// Whether a camera at `position` (1 back, 2 front) exists; false for any other value.
    static bool isAvailable(Position position);

    /// Checks a frames folder for the setting "cameraFrames" before a run plays it: it must open and hold a
    /// frame file (".pgm" or ".png") that reads, within io::bounds::CAMERA_FRAME and the largest preset.
    /// @throws lang::Exception "Cannot open the camera frames folder <folder>: errno <n> (<text>)", "The
    ///         camera frames folder <folder> holds <name>, which is not a regular file" (a FIFO, which is
    ///         never opened), or "The camera frames folder <folder> holds no readable frame (.pgm or .png)".
    static void checkFramesFolder(const std::string& folder);

    /// The preset sizes the open camera can use; for a frames folder, the size of its frames when it is a
    /// preset, once the camera has found its first frame (before its status reaches the listener).
    std::vector<Size> getSupportedImageResolutions();

    /// Switches to the preset of `size`; a preset the camera cannot use is reported later as status 1.
    /// @throws lang::Exception "Camera resolution not supported" for a size that is no preset.
    void setImageResolution(Size size);

    /// "cameraFrameRate": the frames a second of the folder source, from 1 to 1000; 15 without the setting.
    static constexpr util::SettingRule FRAME_RATE_SETTING =
        util::SettingRule::wholeNumber("cameraFrameRate", 1, 1000, 15);
    /// "cameraDevices": false keeps capture devices out, so that a scripted run never opens a webcam.
    static constexpr util::SettingRule DEVICES_SETTING = util::SettingRule::boolean("cameraDevices", true);

private:
    class Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace pf
