#include "CameraFrames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <img/ImageReader.h>
#include <io/FileInputStream.h>
#include <sstream>
#include <sys/stat.h>

namespace pf::camera {

bool convertYuyv(const unsigned char* data, std::size_t size, int width, int height, int stride,
                 LumaFrame& out) {
    if (width <= 0 || height <= 0 || (width & 1) || stride < width * 2 ||
        size < static_cast<std::size_t>(stride) * (height - 1) + static_cast<std::size_t>(width) * 2)
        return false;
    const std::size_t w = width, h = height;
    out.width = width;
    out.height = height;
    out.bytes.assign(w * h + w * ((h + 1) / 2), 0);
    unsigned char* luma = out.bytes.data();
    unsigned char* chroma = luma + w * h;
    for (std::size_t y = 0; y < h; ++y) {
        const unsigned char* row = data + y * stride;
        for (std::size_t x = 0; x < w; x += 2) {
            luma[y * w + x] = row[x * 2];
            luma[y * w + x + 1] = row[x * 2 + 2];
            if ((y & 1) == 0) {
                chroma[(y / 2) * w + x] = row[x * 2 + 1];
                chroma[(y / 2) * w + x + 1] = row[x * 2 + 3];
            }
        }
    }
    return true;
}

bool convertNv12(const unsigned char* data, std::size_t size, int width, int height, int stride,
                 LumaFrame& out) {
    if (width <= 0 || height <= 0 || stride < width)
        return false;
    const std::size_t w = width, h = height, chromaRows = (h + 1) / 2;
    if (size < static_cast<std::size_t>(stride) * (h + chromaRows - 1) + w)
        return false;
    out.width = width;
    out.height = height;
    out.bytes.resize(w * (h + chromaRows));
    for (std::size_t y = 0; y < h + chromaRows; ++y)
        std::memcpy(out.bytes.data() + y * w, data + y * stride, w);
    return true;
}

bool readPgm(const std::string& path, LumaFrame& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string magic;
    file >> magic;
    int values[3] = {0, 0, 0};
    for (int& value : values) {
        file >> std::ws;
        while (file.peek() == '#') {
            std::string comment;
            std::getline(file, comment);
            file >> std::ws;
        }
        file >> value;
    }
    if (!file || magic != "P5" || values[0] <= 0 || values[1] <= 0 || values[2] <= 0 || values[2] > 255 ||
        values[0] > 16384 || values[1] > 16384) {
        error = "not an 8-bit binary PGM: " + path;
        return false;
    }
    file.get();
    // The header's size is checked against what the file holds before anything is allocated for it.
    const std::size_t count = static_cast<std::size_t>(values[0]) * values[1];
    const std::streamoff start = file.tellg();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(start);
    if (!file || start < 0 || end - start < static_cast<std::streamoff>(count)) {
        error = "truncated PGM: " + path;
        return false;
    }
    out.bytes.assign(count, 0);
    file.read(reinterpret_cast<char*>(out.bytes.data()), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(file.gcount()) != count) {
        error = "truncated PGM: " + path;
        return false;
    }
    // Samples run from 0 to the header's maximum: spread them over 0 to 255.
    const int maximum = values[2];
    if (maximum < 255) {
        for (unsigned char& sample : out.bytes)
            sample =
                static_cast<unsigned char>((std::min<int>(sample, maximum) * 255 + maximum / 2) / maximum);
    }
    out.width = values[0];
    out.height = values[1];
    return true;
}

bool readPng(const std::string& path, LumaFrame& out, std::string& error) {
    try {
        io::FileInputStream file(path);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(file, io::FILEFORMAT_PNG);
        const int width = reader->surfaceWidth();
        const int height = reader->surfaceHeight();
        const img::SurfaceFormat luma(img::SurfaceFormat::L8);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(luma.getMemoryUsage(width, height)));
        reader->readSurface(bytes.data(), luma.getMemoryUsage(width, 1), width, height, luma, nullptr,
                            img::SurfaceFormat());
        out.bytes = std::move(bytes);
        out.width = width;
        out.height = height;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool readFrameFile(const std::string& path, LumaFrame& out, std::string& error) {
    const auto endsWith = [&](const char* suffix) {
        const std::size_t length = std::strlen(suffix);
        return path.size() > length && path.compare(path.size() - length, length, suffix) == 0;
    };
    if (endsWith(".png"))
        return readPng(path, out, error);
    if (endsWith(".pgm"))
        return readPgm(path, out, error);
    error = "not a frame file: " + path;
    return false;
}

bool listFrameFiles(const std::string& folder, std::vector<std::string>& names, int& error,
                    std::vector<std::string>* notRegular) {
    names.clear();
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        error = errno;
        return false;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
        if (extension != ".pgm" && extension != ".png") {
            continue;
        }
        // Looked at without opening it (a link is followed): a FIFO would hold its reader in open().
        struct stat status {};
        if (::fstatat(::dirfd(directory), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
            names.push_back(name);
        } else if (notRegular) {
            notRegular->push_back(name);
        }
    }
    if (notRegular) {
        std::sort(notRegular->begin(), notRegular->end());
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    return true;
}

} // namespace pf::camera
