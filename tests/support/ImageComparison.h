#pragma once

// A tolerant comparison of a captured frame with a reference picture kept in the repository.
//
//   EXPECT_TRUE(support::matchesReference(capture, reference, artefacts + "/main-difference.png"));
//
// Each channel of each pixel may differ from the reference by at most the bound (GPU drivers round
// blending a little differently). On failure the difference picture is written: the pixels beyond the
// bound in red over a faded copy of the reference. With ZELMAR_UPDATE_REFERENCES=1 in the environment the
// capture becomes the reference instead (review the change by eye before committing it); without it, a
// missing reference is a failure.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <lang/Ptr.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace support {

/// The largest difference of a channel that still matches, out of 255.
constexpr int DEFAULT_PIXEL_BOUND = 8;

/// An image as rows of R, G, B, A bytes.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

/// Reads a PNG file. @throws io::IOException when it cannot.
inline RgbaImage readPng(const std::string& path) {
    io::FileInputStream file(path);
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(file, io::FILEFORMAT_PNG);
    RgbaImage image;
    image.width = reader->surfaceWidth();
    image.height = reader->surfaceHeight();
    const img::SurfaceFormat rgba(img::SurfaceFormat::A8B8G8R8);
    image.pixels.resize(rgba.getMemoryUsage(image.width, image.height));
    reader->readSurface(image.pixels.data(), rgba.getMemoryUsage(image.width, 1), image.width, image.height,
                        rgba, nullptr, img::SurfaceFormat());
    return image;
}

/// Writes an RGBA PNG file. @throws io::IOException when it cannot.
inline void writePng(const std::string& path, const RgbaImage& image) {
    io::FileOutputStream file(path);
    img::ImageWriter::write(file, io::FILEFORMAT_PNG, image.pixels.data(), image.width, image.height,
                            img::SurfaceFormat::A8B8G8R8);
}

/// How an image differs from a reference of the same size.
struct ImageDifference {
    /// The largest difference of one channel.
    int worst = 0;
    /// The pixels with a channel beyond the bound.
    std::size_t pixelsBeyond = 0;
    /// Those pixels in red over the reference at a quarter of its contrast.
    RgbaImage picture;
};

/// Compares two images of the same size.
inline ImageDifference compareImages(const RgbaImage& actual, const RgbaImage& reference, int bound) {
    ImageDifference difference;
    difference.picture = reference;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const std::uint8_t* a = actual.at(x, y);
            const std::uint8_t* r = reference.at(x, y);
            int pixelWorst = 0;
            for (int channel = 0; channel < 4; ++channel) {
                pixelWorst = std::max(pixelWorst, std::abs(int(a[channel]) - int(r[channel])));
            }
            difference.worst = std::max(difference.worst, pixelWorst);
            std::uint8_t* out = difference.picture.at(x, y);
            if (pixelWorst > bound) {
                ++difference.pixelsBeyond;
                out[0] = 255;
                out[1] = 0;
                out[2] = 0;
            } else {
                const int grey = (int(r[0]) + int(r[1]) + int(r[2])) / 3;
                out[0] = out[1] = out[2] = static_cast<std::uint8_t>(192 + grey / 4);
            }
            out[3] = 255;
        }
    }
    return difference;
}

/// Whether the tests make their references from their captures (ZELMAR_UPDATE_REFERENCES set, not "0").
inline bool updatingReferences() {
    const char* flag = std::getenv("ZELMAR_UPDATE_REFERENCES");
    return flag && *flag && std::strcmp(flag, "0") != 0;
}

/// Whether the PNG `capture` matches the PNG `reference` within `bound` per channel; on a mismatch the
/// difference picture goes to `differenceFile`. While updatingReferences(), `capture` replaces `reference`
/// (its folder must exist) and the check passes.
inline ::testing::AssertionResult matchesReference(const std::string& capture, const std::string& reference,
                                                   const std::string& differenceFile,
                                                   int bound = DEFAULT_PIXEL_BOUND) {
    RgbaImage actual;
    try {
        actual = readPng(capture);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "cannot read the capture " << capture << ": " << e.what();
    }
    if (updatingReferences()) {
        try {
            writePng(reference, actual);
        } catch (const std::exception& e) {
            return ::testing::AssertionFailure()
                   << "cannot write the reference " << reference << ": " << e.what();
        }
        return ::testing::AssertionSuccess() << "updated the reference " << reference;
    }
    struct stat status {};
    if (::stat(reference.c_str(), &status) != 0) {
        return ::testing::AssertionFailure()
               << "no reference " << reference
               << "; run the test with ZELMAR_UPDATE_REFERENCES=1 to make it from " << capture
               << ", and look at it before committing it";
    }
    RgbaImage expected;
    try {
        expected = readPng(reference);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "cannot read the reference " << reference << ": " << e.what();
    }
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure()
               << capture << " is " << actual.width << " x " << actual.height << " pixels, the reference "
               << reference << " " << expected.width << " x " << expected.height;
    }
    const ImageDifference difference = compareImages(actual, expected, bound);
    if (difference.pixelsBeyond == 0) {
        return ::testing::AssertionSuccess();
    }
    std::string written = "the difference is in " + differenceFile;
    try {
        writePng(differenceFile, difference.picture);
    } catch (const std::exception& e) {
        written = std::string("the difference could not be written: ") + e.what();
    }
    return ::testing::AssertionFailure() << capture << " differs from " << reference << " in "
                                         << difference.pixelsBeyond << " pixels by up to " << difference.worst
                                         << " (the bound is " << bound << "); " << written;
}

} // namespace support
