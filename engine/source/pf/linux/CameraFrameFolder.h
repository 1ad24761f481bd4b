#pragma once

#include "CameraFrames.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <pf/Camera.h>
#include <string>
#include <vector>

namespace pf::camera {

/// The frames of a camera's frames folder, handed out in name order, in a loop, by one thread at a time.
///
/// Each frame file is read when it is first needed, through readFrameFile(): a file larger than the camera's
/// largest frame is refused from its header, undecoded. The first HELD_FRAMES frames that read stay decoded;
/// the others are decoded each time they come round and dropped once shown, so that a folder of any length
/// holds at most HELD_FRAMES frames, and a frame of the largest size is at most 2 MB. A file that does not
/// read is logged once, as a WARNING "Skipping frame: <path>: <why>", as is a frame of another size than the
/// first with "Skipping frame of another size: <name>"; neither is read again.
class FrameFolder {
public:
    /// The frames kept decoded.
    static constexpr std::size_t HELD_FRAMES = 8;

    /// The frame files `names` (listFrameFiles()) of `folder`, of at most `largest` pixels a side.
    FrameFolder(std::string folder, std::vector<std::string> names, Camera::Size largest);

    /// Finds the first frame that reads, which sets the folder's size, and makes it the one next() hands out
    /// next; false when none reads, or once `stopping` answers true, which is asked before each file is
    /// read.
    bool findFirst(const std::function<bool()>& stopping);

    /// The frame after the one handed out last (the first one that reads at the first call); null when none
    /// reads any more, or once `stopping` answers true, as findFirst() does.
    std::shared_ptr<const LumaFrame> next(const std::function<bool()>& stopping);

    /// The size of the frames: that of the first frame that read, 0 x 0 before.
    Camera::Size size() const { return m_size; }

private:
    /// Reads the frame at `index`; null, with the file logged and never read again, when it does not read or
    /// is not of the folder's size.
    std::shared_ptr<const LumaFrame> read(std::size_t index);

    std::string m_folder;
    std::vector<std::string> m_names;
    Camera::Size m_largest;
    Camera::Size m_size{0, 0};
    std::size_t m_next = 0;
    std::vector<bool> m_skipped;
    std::vector<std::shared_ptr<const LumaFrame>> m_held;
    std::size_t m_heldCount = 0;
};

} // namespace pf::camera
