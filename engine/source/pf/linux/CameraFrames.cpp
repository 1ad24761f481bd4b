#include "CameraFrames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <istream>
#include <streambuf>
#include <sys/stat.h>
#include <utility>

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

namespace {

/// The bytes of the frame file `path`, read through the opener within io::bounds::CAMERA_FRAME. False with
/// `error` set to the refusal ("<path>: it is larger than 33554432 bytes, ...") when it is refused.
bool readFrameBytes(const std::string& path, std::string& bytes, std::string& error) {
    try {
        bytes = io::readInputFile(path, io::bounds::CAMERA_FRAME);
        return true;
    } catch (const io::FileRefusal& e) {
        error = e.what();
        return false;
    }
}

/// The bytes of a file read whole, for a std::istream, which reads them where they are.
class FileBytes : public std::streambuf {
public:
    explicit FileBytes(std::string& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
    /// How many bytes have been read.
    std::size_t position() const { return static_cast<std::size_t>(gptr() - eback()); }
};

/// A frame file's bytes as an input stream named after the file, so that the image reader's errors name it.
class NamedBytes : public io::ByteArrayInputStream {
public:
    NamedBytes(const std::string& bytes, std::string name)
        : io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())), m_name(std::move(name)) {}
    std::string toString() const override { return m_name; }

private:
    std::string m_name;
};

/// Frames whose samples readPgm() and readPng() allocated (decodedFrameCount()).
std::atomic<std::size_t> s_decodedFrames{0};

/// Whether `c` is a blank of a PGM header: a space, a tab, a line or page feed, a carriage return.
bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Whether a frame of `width` x `height` pixels, as a header declares it, is within `largest`; false with
/// `error` naming the file and both sizes when it is wider or taller.
bool fitsTheCamera(const std::string& path, std::uint64_t width, std::uint64_t height, Camera::Size largest,
                   std::string& error) {
    if (width <= static_cast<std::uint64_t>(largest.width) &&
        height <= static_cast<std::uint64_t>(largest.height))
        return true;
    error = path + ": its header declares a frame of " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels, larger than the " + std::to_string(largest.width) + " x " +
            std::to_string(largest.height) + " of the camera";
    return false;
}

/// The width and height of a PNG file's header chunk (IHDR), which follows its signature; false when
/// `bytes` do not begin so.
bool readPngSize(const std::string& bytes, std::uint32_t& width, std::uint32_t& height) {
    static const unsigned char START[16] = {137, 'P', 'N', 'G', '\r', '\n', 26,  '\n',
                                            0,   0,   0,   13,  'I',  'H',  'D', 'R'};
    if (bytes.size() < sizeof START + 8 || std::memcmp(bytes.data(), START, sizeof START) != 0)
        return false;
    const auto bigEndian = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    width = bigEndian(sizeof START);
    height = bigEndian(sizeof START + 4);
    return true;
}

} // namespace

bool readPgm(const std::string& path, Camera::Size largest, LumaFrame& out, std::string& error) {
    std::string bytes;
    if (!readFrameBytes(path, bytes, error))
        return false;
    FileBytes buffer(bytes);
    std::istream file(&buffer);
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
    if (!file || magic != "P5" || values[0] <= 0 || values[1] <= 0 || values[2] <= 0 || values[2] > 255) {
        error = "not an 8-bit binary PGM: " + path;
        return false;
    }
    // One blank ends the header and the samples start right after it: anything else there ("255X",
    // "255#comment") would be taken as a sample.
    const int separator = file.get();
    if (separator == std::char_traits<char>::eof()) {
        error = "truncated PGM: " + path;
        return false;
    }
    if (!isBlank(separator)) {
        error = "not an 8-bit binary PGM: " + path;
        return false;
    }
    if (!fitsTheCamera(path, values[0], values[1], largest, error))
        return false;
    // The header's size is checked against what the file holds before anything is allocated for it.
    const std::size_t count = static_cast<std::size_t>(values[0]) * values[1];
    const std::size_t start = buffer.position();
    if (bytes.size() - start < count) {
        error = "truncated PGM: " + path;
        return false;
    }
    ++s_decodedFrames;
    out.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                     bytes.begin() + static_cast<std::ptrdiff_t>(start + count));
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

bool readPng(const std::string& path, Camera::Size largest, LumaFrame& out, std::string& error) {
    std::string bytes;
    if (!readFrameBytes(path, bytes, error))
        return false;
    std::uint32_t declaredWidth = 0, declaredHeight = 0;
    if (!readPngSize(bytes, declaredWidth, declaredHeight)) {
        error = "not a PNG: " + path;
        return false;
    }
    if (!fitsTheCamera(path, declaredWidth, declaredHeight, largest, error))
        return false;
    try {
        NamedBytes file(bytes, path);
        std::string().swap(bytes);
        ++s_decodedFrames;
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(file, io::FILEFORMAT_PNG);
        const int width = reader->surfaceWidth();
        const int height = reader->surfaceHeight();
        const img::SurfaceFormat luma(img::SurfaceFormat::L8);
        std::vector<unsigned char> frame(static_cast<std::size_t>(luma.getMemoryUsage(width, height)));
        reader->readSurface(frame.data(), luma.getMemoryUsage(width, 1), width, height, luma, nullptr,
                            img::SurfaceFormat());
        out.bytes = std::move(frame);
        out.width = width;
        out.height = height;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool readFrameFile(const std::string& path, Camera::Size largest, LumaFrame& out, std::string& error) {
    const auto endsWith = [&](const char* suffix) {
        const std::size_t length = std::strlen(suffix);
        return path.size() > length && path.compare(path.size() - length, length, suffix) == 0;
    };
    if (endsWith(".png"))
        return readPng(path, largest, out, error);
    if (endsWith(".pgm"))
        return readPgm(path, largest, out, error);
    error = "not a frame file: " + path;
    return false;
}

std::size_t decodedFrameCount() {
    return s_decodedFrames;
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
