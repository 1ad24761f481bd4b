// Frame files of the folder camera: binary PGM samples and headers.

#include "pf/linux/CameraFrames.h"

#include "pf/CameraTestImages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <img/ImageWriter.h>
#include <io/FileOutputStream.h>
#include <io/ReadBounds.h>
#include <io/TestFiles.h>
#include <string>
#include <support/AllocationCount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

/// The largest frame the camera offers.
constexpr pf::Camera::Size LARGEST{1920, 1080};

// Each test runs on a new fixture object and so has a temporary folder of its own, but within a
// test every call of write reuses the one name in it.
class CameraFramesTest : public ::testing::Test {
protected:
    // Puts the samples straight after the header without checking one against the other, so a test
    // can declare a size, maximum or separator that does not fit them. An earlier frame.pgm is
    // overwritten, and the stream closes on return, so the caller finds the whole file on disk.
    std::string write(const std::string& header, const Bytes& samples) {
        const std::string path = m_temporary.path() + "/frame.pgm";
        std::ofstream file(path, std::ios::binary);
        file << header;
        file.write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size()));
        return path;
    }

    io::test::TemporaryFolder m_temporary;
};

// Each sample becomes sample * 255 / maximum, rounded to the nearest. With a maximum of 15, 8
// gives 136; with 100, 50 gives 127.5, which becomes 128, and 200 is first cut to 100 and so gives
// 255.
TEST_F(CameraFramesTest, SamplesSpreadOverTheFullRangeWhateverTheMaximum) {
    const struct {
        int maximum;
        Bytes samples;
        Bytes luma;
    } cases[] = {
        {255, {0, 1, 128, 255}, {0, 1, 128, 255}},
        {15, {0, 1, 8, 15}, {0, 17, 136, 255}},
        {1, {0, 1, 0, 1}, {0, 255, 0, 255}},
        {100, {0, 50, 100, 200}, {0, 128, 255, 255}}, // samples above the maximum count as the maximum
    };
    for (const auto& c : cases) {
        const std::string path = write("P5\n2 2\n" + std::to_string(c.maximum) + "\n", c.samples);
        pf::camera::LumaFrame frame;
        std::string error;
        // A failed read ends the test here, since the frame would hold nothing worth comparing.
        ASSERT_TRUE(pf::camera::readPgm(path, LARGEST, frame, error)) << c.maximum << ": " << error;
        EXPECT_EQ(frame.bytes, c.luma) << c.maximum;
        EXPECT_EQ(frame.width, 2);
        EXPECT_EQ(frame.height, 2);
    }
}

TEST_F(CameraFramesTest, OneBlankEndsTheHeaderAndNothingElse) {
    const Bytes samples{1, 2, 3, 4};
    using namespace std::string_literals;
    const struct {
        // A std::string, not a const char*, so that the case with a NUL after the maximum keeps
        // that byte: the s suffix counts it into the length, and write puts out the full length.
        std::string header;
        bool taken;
    } cases[] = {
        {"P5\n2 2\n255\n", true},
        {"P5 2 2 255 ", true},
        {"P5\t2\t2\t255\t", true},
        {"P5\r\n2 2\r\n255\r", true},
        {"P5\n# made by hand\n2 2\n# the maximum\n255\n", true},
        {"P5\n2 2\n255X", false},
        {"P5\n2 2\n255#comment\n", false},
        {"P5\n2 2\n255\0"s, false},
        {"P5\n2 2\n255\x01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string path = write(c.header, samples);
        pf::camera::LumaFrame frame;
        std::string error;
        EXPECT_EQ(pf::camera::readPgm(path, LARGEST, frame, error), c.taken) << error;
        if (c.taken) {
            // None of the samples is a blank, so equality shows that exactly one byte was dropped
            // after the maximum and the first sample was not taken for part of the header.
            EXPECT_EQ(frame.bytes, samples);
        } else {
            EXPECT_EQ(error, "not an 8-bit binary PGM: " + path);
        }
    }
    // A header that ends at its maximum has no samples.
    const std::string path = write("P5\n2 2\n255", {});
    pf::camera::LumaFrame frame;
    std::string error;
    EXPECT_FALSE(pf::camera::readPgm(path, LARGEST, frame, error));
    // The end of the file right after the maximum is told apart from a wrong byte there, which
    // gives the other message above.
    EXPECT_EQ(error, "truncated PGM: " + path);
}

// Width and height are each held to the limit, not their product: 1921 x 2 is only 3842 pixels and
// is still refused. The expected message spells out the declared size, so the reader must have got
// as far as the header.
TEST_F(CameraFramesTest, AFrameLargerThanTheCameraOffersIsRefusedFromItsHeaderUndecoded) {
    const std::string folder = m_temporary.path();
    const struct {
        const char* name;
        // Unsigned 32-bit, as 0xFFFFFFFF and 0x80000000 must appear in the message as 4294967295
        // and 2147483648, not as negative numbers.
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        // Whole frames, which decode: a PGM's samples are in the file, a PNG's compressed.
        {"huge.png", 8192, 8192},
        {"wide.png", 1921, 2},
        {"tall.pgm", 2, 1081},
        {"wide.pgm", 1921, 1080},
        // The largest size of a PNG header, and a height that is negative as a signed number.
        {"widest.png", 0xFFFFFFFF, 1},
        {"negative.png", 1, 0x80000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        if (path.compare(path.size() - 4, 4, ".png") == 0) {
            if (c.width > 16384 || c.height > 16384) {
                // Only the signature and the header chunk: the size is read before anything else.
                cameratest::writeBlackPng(path, 1, 1);
                // Opening for both reading and writing keeps the contents; with out alone the file
                // would be emptied first.
                std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
                // PNG stores its numbers with the highest byte first, so a height of 0x80000000 is
                // written as 80 00 00 00.
                const unsigned char size[8] = {
                    static_cast<unsigned char>(c.width >> 24),  static_cast<unsigned char>(c.width >> 16),
                    static_cast<unsigned char>(c.width >> 8),   static_cast<unsigned char>(c.width),
                    static_cast<unsigned char>(c.height >> 24), static_cast<unsigned char>(c.height >> 16),
                    static_cast<unsigned char>(c.height >> 8),  static_cast<unsigned char>(c.height)};
                // The width starts after the 8 bytes of signature, 4 of chunk length and 4 of
                // chunk type; the height follows it.
                file.seekp(16);
                file.write(reinterpret_cast<const char*>(size), 8);
            } else {
                cameratest::writeBlackPng(path, c.width, c.height);
            }
        } else {
            cameratest::writePgm(path, static_cast<int>(c.width), static_cast<int>(c.height), 7);
        }
        pf::camera::LumaFrame frame;
        std::string error;
        // Read before the reset below, or the test's own copy of the file would count as the
        // largest allocation.
        const std::size_t fileSize = io::test::readFile(path).size();
        const std::size_t decoded = pf::camera::decodedFrameCount();
        test::resetLargestAllocation();
        EXPECT_FALSE(pf::camera::readFrameFile(path, LARGEST, frame, error));
        EXPECT_EQ(error, path + ": its header declares a frame of " + std::to_string(c.width) + " x " +
                             std::to_string(c.height) + " pixels, larger than the 1920 x 1080 of the camera");
        // For the PGM files this is the check that tells: a decoded 1921 x 1080 frame takes about
        // as much room as its file and would pass the allocation limit below.
        EXPECT_EQ(pf::camera::decodedFrameCount(), decoded);
        // Nothing is allocated beyond the room for the file, which is read whole.
        EXPECT_LE(test::largestAllocation(), 2 * fileSize + 4096);
        EXPECT_TRUE(frame.bytes.empty());
    }
    // The largest frame the camera offers reads, in either format.
    for (const char* name : {"largest.png", "largest.pgm"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        if (path.compare(path.size() - 4, 4, ".png") == 0) {
            cameratest::writeBlackPng(path, 1920, 1080);
        } else {
            cameratest::writePgm(path, 1920, 1080, 0);
        }
        pf::camera::LumaFrame frame;
        std::string error;
        const std::size_t decoded = pf::camera::decodedFrameCount();
        ASSERT_TRUE(pf::camera::readFrameFile(path, LARGEST, frame, error)) << error;
        // Shows that the counter moves for both formats, without which its standing still in the
        // refused cases would prove nothing.
        EXPECT_EQ(pf::camera::decodedFrameCount(), decoded + 1);
        EXPECT_EQ(frame.width, 1920);
        EXPECT_EQ(frame.height, 1080);
        EXPECT_EQ(frame.bytes, Bytes(std::size_t(1920) * 1080, 0));
    }
}

TEST_F(CameraFramesTest, AHeaderLargerThanTheFileIsRefusedBeforeAllocating) {
    const std::string path = write("P5\n16384 16384\n255\n", Bytes{1, 2, 3});
    pf::camera::LumaFrame frame;
    std::string error;
    test::resetLargestAllocation();
    // The limit passed equals the declared size, so the frame is not too large and only the
    // missing samples can refuse it: 268435456 are declared and 3 are there.
    EXPECT_FALSE(pf::camera::readPgm(path, {16384, 16384}, frame, error));
    EXPECT_EQ(error, "truncated PGM: " + path);
    EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);
    EXPECT_TRUE(frame.bytes.empty());
}

TEST_F(CameraFramesTest, AFrameFileThatIsNoRegularFileWithinItsBoundIsRefusedUnread) {
    using io::test::Unfit;
    const std::string notRegular = "it is not a regular file";
    const std::string large = "it is larger than " + std::to_string(io::bounds::CAMERA_FRAME) +
                              " bytes, the most read of such a file";
    const struct {
        const char* name;
        Unfit make;
        std::string why;
    } cases[] = {
        {"fifo.pgm", Unfit::FIFO, notRegular},
        {"fifo.png", Unfit::FIFO, notRegular},
        {"zero.pgm", Unfit::LINK_TO_ZERO, notRegular},
        {"zero.png", Unfit::LINK_TO_ZERO, notRegular},
        // A whole frame whose file goes on with zeros past the bound: its header says 16384 x 16384.
        {"large.pgm", Unfit::ABOVE_BOUND, large},
        {"large.png", Unfit::ABOVE_BOUND, large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_temporary / c.name;
        // The 19 bytes of the PGM header and 268435456 samples make 268435475 bytes, so this size
        // holds a whole frame with 13 bytes over.
        const std::size_t size = std::size_t(16384) * 16384 + 32;
        // The last letter tells .png from .pgm. The FIFO and /dev/zero cases take the other branch
        // under both names.
        if (c.make == Unfit::ABOVE_BOUND && path.back() == 'g') {
            const Bytes grey(2 * 2 * 3, 128);
            {
                // The inner block ends the stream's life before readFile below reads the picture
                // back.
                io::FileOutputStream file(path);
                img::ImageWriter::writePNG(file, grey.data(), 2, 2,
                                           img::SurfaceFormat(img::SurfaceFormat::B8G8R8));
            }
            io::test::makeUnfit(path, c.make, size, io::test::readFile(path));
        } else {
            io::test::makeUnfit(path, c.make, size, "P5\n16384 16384\n255\n");
        }
        // Were the read to wait for a writer of the FIFO, it would be let go after a while, and fail.
        const io::test::FifoWriterLater writer(path);
        pf::camera::LumaFrame frame;
        std::string error;
        // Reset only once the unfit file is made, so that what the test allocated for it does not
        // count.
        test::resetLargestAllocation();
        EXPECT_FALSE(pf::camera::readFrameFile(path, LARGEST, frame, error));
        EXPECT_EQ(error, path + ": " + c.why);
        // /dev/zero has no end, so a buffer filled from it until the data ran out would soon pass
        // this 1 MiB.
        EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);
        EXPECT_TRUE(frame.bytes.empty());
    }
}

} // namespace
