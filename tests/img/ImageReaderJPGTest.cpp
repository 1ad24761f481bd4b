/*
 * Checks how ImageReader decodes JPEG data: pixel accuracy, conversion to other surface formats,
 * progressive and shortened files, refusals and cleanup. Files are built in memory, opened through
 * a reader and then drained with readAs. Opening already parses the header, so a bad header throws
 * there, while trouble in the image data shows up during the read. A reader gives out its one
 * surface once, so a second decode of the same file needs a new reader.
 */
#include "ImageFixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <support/ExceptionMessage.h>

namespace img::test {
namespace {

using support::messageOf;

// The stream's name, photo.jpg, is the one the expected error messages below contain.
lang::Ptr<ImageReader> readJPG(const Bytes& file) {
    return new ImageReader(memoryStream(file, "photo.jpg"), io::FILEFORMAT_JPG);
}

/// A smooth RGB picture, w x h, packed R, G, B.
Bytes gradient(int w, int h) {
    Bytes rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Stretches 0..w-1 over 0..255: with w = 40, column 39 gives 39 * 255 / 39 = 255. The
            // max keeps a one-pixel side from dividing by zero.
            rgb.push_back(static_cast<uint8_t>(x * 255 / std::max(1, w - 1)));
            rgb.push_back(static_cast<uint8_t>(y * 255 / std::max(1, h - 1)));
            rgb.push_back(static_cast<uint8_t>(128));
        }
    }
    return rgb;
}

TEST(ImageReaderJPGTest, ReadsRGBCloseToTheSource) {
    const Bytes source = gradient(40, 24);
    lang::Ptr<ImageReader> reader = readJPG(jpegFile(40, 24, 3, source, 100));
    EXPECT_EQ(reader->format().type(), SurfaceFormat::B8G8R8);
    EXPECT_EQ(reader->surfaceWidth(), 40);
    EXPECT_EQ(reader->surfaceHeight(), 24);
    EXPECT_EQ(reader->bitsPerPixel(), 24);
    // B8G8R8 puts red in the first byte, the same order gradient() packs, so the two buffers
    // compare index by index without swapping channels.
    const Bytes decoded = readAs(*reader, SurfaceFormat::B8G8R8);
    ASSERT_EQ(decoded.size(), source.size());
    int worst = 0;
    for (size_t i = 0; i < source.size(); ++i)
        worst = std::max(worst, std::abs(int(decoded[i]) - int(source[i])));
    // JPEG is lossy even at quality 100, so the test bounds the largest error of a single channel
    // instead of asking for equality.
    EXPECT_LE(worst, 6);
}

TEST(ImageReaderJPGTest, EveryDestinationFormatMatchesConvertingTheRGBRows) {
    // Neither 37 nor 19 is a multiple of 8, so the last blocks in both directions are only partly
    // visible.
    const Bytes file = jpegFile(37, 19, 3, gradient(37, 19), 75);
    lang::Ptr<ImageReader> rgbReader = readJPG(file);
    const Bytes rgb = readAs(*rgbReader, SurfaceFormat::B8G8R8);
    const SurfaceFormat::SurfaceFormatType formats[] = {
        SurfaceFormat::A8B8G8R8, SurfaceFormat::A8R8G8B8, SurfaceFormat::X8B8G8R8, SurfaceFormat::X8R8G8B8,
        SurfaceFormat::R8G8B8,   SurfaceFormat::R5G6B5,   SurfaceFormat::L8,
    };
    for (const SurfaceFormat::SurfaceFormatType type : formats) {
        const SurfaceFormat format(type);
        Bytes expected(static_cast<size_t>(format.getMemoryUsage(37, 19)));
        // The expected pixels come from the decoded RGB rows, not from the gradient. Compression
        // loss is then the same on both sides and the comparison can be exact.
        format.copyPixels(expected.data(), format.getMemoryUsage(37, 1), SurfaceFormat(), nullptr,
                          SurfaceFormat::B8G8R8, rgb.data(), 37 * 3, SurfaceFormat(), nullptr, 37, 19);
        lang::Ptr<ImageReader> reader = readJPG(file);
        EXPECT_EQ(readAs(*reader, format), expected) << format.toString();
    }
}

TEST(ImageReaderJPGTest, ProgressiveFilesDecodeLikeBaselineOnes) {
    // At quality 100 both hold the same coefficients, so the pictures are identical.
    const Bytes source = gradient(48, 40);
    lang::Ptr<ImageReader> progressive = readJPG(jpegFile(48, 40, 3, source, 100, true));
    lang::Ptr<ImageReader> baseline = readJPG(jpegFile(48, 40, 3, source, 100, false));
    EXPECT_EQ(readAs(*progressive, SurfaceFormat::B8G8R8), readAs(*baseline, SurfaceFormat::B8G8R8));
}

TEST(ImageReaderJPGTest, RefusesWhatIsNotThreeComponentJPEG) {
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"greyscale", jpegFile(8, 8, 1, Bytes(64, 0x80))},
        {"empty", {}},
        {"header cut short", Bytes{0xFF, 0xD8, 0xFF, 0xDB, 0x00}},
        {"not a JPEG", Bytes{'B', 'M', 0, 0, 0, 0}},
    };
    // The lambda only constructs the reader, so the exception has to come from opening the file
    // and not from a later read.
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<io::IOException>([&] { readJPG(c.file); }), "JPEG photo.jpg reading failed")
            << c.what;
}

TEST(ImageReaderJPGTest, StreamEndingInTheImageDataStillDecodes) {
    const Bytes file = jpegFile(64, 64, 3, gradient(64, 64), 90);
    // FF DA is the marker that starts the scan. Going through std::string gives a byte search that
    // also copes with zeros in the file.
    const size_t scan = std::string(file.begin(), file.end()).find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // The first cut drops half of what follows the marker; the second drops just the last two
    // bytes, where a JPEG has its end-of-image marker.
    for (const size_t keep : {scan + (file.size() - scan) / 2, file.size() - 2}) {
        lang::Ptr<ImageReader> reader =
            readJPG(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(keep)));
        // Only the size of the result is checked, since the pixels after the cut have no defined
        // source to compare with.
        EXPECT_EQ(readAs(*reader, SurfaceFormat::A8B8G8R8).size(), 64u * 64u * 4u) << keep;
    }
}

TEST(ImageReaderJPGTest, StreamFailureBecomesTheReadingMessage) {
    /// Fails every read after the first `good` bytes.
    class FailingStream : public io::InputStream {
    public:
        FailingStream(Bytes bytes, size_t good)
            : io::InputStream(lang::Ptr<io::InputStream>()), m_bytes(std::move(bytes)), m_good(good) {}
        // Delivers a short read up to the limit before failing: with good = 100 and a request for
        // 4096 bytes, the first call returns 100 and the next one throws.
        int read(void* buffer, int count) override {
            if (m_position >= m_good)
                throw io::IOException(lang::Format("Device gone"));
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), m_good - m_position));
            std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
            m_position += static_cast<size_t>(n);
            return n;
        }
        std::string toString() const override { return "failing.jpg"; }

    private:
        Bytes m_bytes;
        size_t m_good;
        size_t m_position = 0;
    };
    const Bytes file = jpegFile(256, 256, 3, gradient(256, 256), 100);
    // Fails in the header, then in the image data.
    for (const size_t good : {size_t{100}, file.size() - 5000}) {
        // Construction and reading share one lambda because the failure may hit either. The
        // expected text names the stream through toString() and no longer contains "Device gone".
        EXPECT_EQ(messageOf<io::IOException>([&] {
                      lang::Ptr<ImageReader> reader = new ImageReader(
                          lang::Ptr<io::InputStream>(new FailingStream(file, good)), io::FILEFORMAT_JPG);
                      readAs(*reader, SurfaceFormat::B8G8R8);
                  }),
                  "JPEG failing.jpg reading failed")
            << good;
    }
}

TEST(ImageReaderJPGTest, ASecondReadFindsNoSurfaceLeft) {
    lang::Ptr<ImageReader> reader = readJPG(jpegFile(8, 8, 3, gradient(8, 8)));
    readAs(*reader, SurfaceFormat::B8G8R8);
    EXPECT_EQ(messageOf<io::IOException>([&] { readAs(*reader, SurfaceFormat::B8G8R8); }),
              "No surface left to read in photo.jpg");
}

TEST(ImageReaderJPGTest, ReaderDestroyedBeforeItsSurfaceReleasesTheDecoder) {
    // No pixels are read here, so the decoder is still in the middle of its work when the last
    // reference goes.
    lang::Ptr<ImageReader> reader = readJPG(jpegFile(8, 8, 3, gradient(8, 8)));
    reader = nullptr; // the sanitizer run reports a leak if the decompressor stays
}

} // namespace
} // namespace img::test
