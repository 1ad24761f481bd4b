#pragma once

// A screen capture read back from its PNG file, to look at single pixels.

#include "gr/gl/GLTestSupport.h"

#include <cstddef>
#include <img/ImageReader.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <string>

namespace gltest {

struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgba; // top row first

    /// The RGBA bytes of the pixel at (x, y), y counted from the top.
    Bytes at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba.begin() + i, rgba.begin() + i + 4};
    }
};

inline Picture readPng(const std::string& path) {
    io::FileInputStream stream(path);
    img::ImageReader reader(stream, io::FILEFORMAT_PNG);
    Picture picture;
    picture.width = reader.surfaceWidth();
    picture.height = reader.surfaceHeight();
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    reader.readSurface(picture.rgba.data(), picture.width * 4, picture.width, picture.height,
                       img::SurfaceFormat::A8B8G8R8, nullptr, img::SurfaceFormat());
    return picture;
}

} // namespace gltest
