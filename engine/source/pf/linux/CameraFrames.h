#pragma once

#include <cstddef>
#include <cstdint>
#include <pf/Camera.h>
#include <string>
#include <vector>

namespace pf::camera {

/// A captured frame turned into a luma-first block.
struct LumaFrame {
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
};

/// Packed YUYV (Y0 U Y1 V) with `stride` bytes per row into a luma plane followed by the
/// interleaved chroma at half height, as a bi-planar frame. Returns false for a short buffer.
bool convertYuyv(const unsigned char* data, std::size_t size, int width, int height, int stride,
                 LumaFrame& out);

/// NV12 (luma plane of `stride` bytes per row, then interleaved chroma) into a tightly packed block.
/// Returns false for a short buffer.
bool convertNv12(const unsigned char* data, std::size_t size, int width, int height, int stride,
                 LumaFrame& out);

/// Reads a binary PGM (P5, 8-bit) file. Returns false with `error` set for anything else.
///
/// Each frame file is read through the opener (io::readInputFile()) within io::bounds::CAMERA_FRAME: a
/// file that is refused (a FIFO, a device, a file above the bound) is not opened, or not read, and `error`
/// is the refusal, "<path>: <why>". The header's width, height and maximum sample are each a decimal number
/// after blanks or "#" comments, and one blank (space, tab, line feed...) ends the header; a frame wider or
/// taller than `largest`, the largest size the camera offers, is refused from its header, before anything
/// is allocated for its samples: "<path>: its header declares a frame of 8192 x 8192 pixels, larger than
/// the 1920 x 1080 of the camera".
bool readPgm(const std::string& path, Camera::Size largest, LumaFrame& out, std::string& error);

/// Reads a PNG file of any colour type as its luminance, through the opener as readPgm() does. The width
/// and height of its header (IHDR) are judged against `largest` as readPgm() does, before it is decoded.
/// Returns false with `error` set when it cannot.
bool readPng(const std::string& path, Camera::Size largest, LumaFrame& out, std::string& error);

/// Reads a ".pgm" or ".png" frame file, by its extension, as readPgm() and readPng() do. Returns false with
/// `error` set when it cannot.
bool readFrameFile(const std::string& path, Camera::Size largest, LumaFrame& out, std::string& error);

/// How many frames readPgm() and readPng() have decoded in this process: each frame whose samples they
/// allocate counts once, whether it then reads or not. Any thread.
std::size_t decodedFrameCount();

/// The names of the frame files (".pgm" and ".png") in `folder`, in name order, the order a folder source
/// plays them: regular files only, found without opening any. The frame names that are something else (a
/// FIFO, a folder, a broken link) go to `notRegular`, in name order, when it is given. Returns false with
/// `error` set to the error number when the folder cannot be opened.
bool listFrameFiles(const std::string& folder, std::vector<std::string>& names, int& error,
                    std::vector<std::string>* notRegular = nullptr);

} // namespace pf::camera
