/*
 * Plays a list of image files as an endless loop of frames, decoding them on demand. next() moves
 * a cursor round the names, passes over files marked as skipped, returns held frames without
 * touching the disk and sends the rest to read(). read() takes the common size from the first
 * frame that decodes and marks the files that fail or differ, so the marks only ever grow.
 */
#include "CameraFrameFolder.h"

#include <lang/Log.h>
#include <utility>

namespace pf::camera {

FrameFolder::FrameFolder(std::string folder, std::vector<std::string> names, Camera::Size largest)
    : m_folder(std::move(folder)), m_names(std::move(names)), m_largest(largest),
      m_skipped(m_names.size(), false), m_held(m_names.size()) {}

bool FrameFolder::findFirst(const std::function<bool()>& stopping) {
    if (!next(stopping))
        return false;
    // next() moved on once past the frame it found, which stays held: it comes again, undecoded.
    m_next = (m_next + m_names.size() - 1) % m_names.size();
    return true;
}

std::shared_ptr<const LumaFrame> FrameFolder::next(const std::function<bool()>& stopping) {
    // One full turn at most, so a folder whose files are all skipped ends in null instead of
    // looping. With no names the loop body, and its modulo by zero, is not reached.
    for (std::size_t tried = 0; tried < m_names.size(); ++tried) {
        const std::size_t index = m_next;
        m_next = (m_next + 1) % m_names.size();
        if (m_skipped[index])
            continue;
        if (m_held[index])
            return m_held[index];
        if (stopping())
            return nullptr;
        std::shared_ptr<const LumaFrame> frame = read(index);
        if (!frame)
            continue;
        if (m_heldCount < HELD_FRAMES) {
            m_held[index] = frame;
            ++m_heldCount;
        }
        return frame;
    }
    return nullptr;
}

std::shared_ptr<const LumaFrame> FrameFolder::read(std::size_t index) {
    auto frame = std::make_shared<LumaFrame>();
    std::string error;
    if (!readFrameFile(m_folder + "/" + m_names[index], m_largest, *frame, error)) {
        lang::log::log("Camera", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Skipping frame: %s", error.c_str());
        m_skipped[index] = true;
        return nullptr;
    }
    // Width 0 means that no frame has set the size yet.
    if (m_size.width == 0) {
        m_size = {frame->width, frame->height};
    } else if (frame->width != m_size.width || frame->height != m_size.height) {
        lang::log::log("Camera", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Skipping frame of another size: %s", m_names[index].c_str());
        m_skipped[index] = true;
        return nullptr;
    }
    return frame;
}

} // namespace pf::camera
