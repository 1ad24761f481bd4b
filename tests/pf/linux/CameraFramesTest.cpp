// Frame files of the folder camera: binary PGM samples and headers.

#include "pf/linux/CameraFrames.h"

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

class CameraFramesTest : public ::testing::Test {
protected:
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
        ASSERT_TRUE(pf::camera::readPgm(path, frame, error)) << c.maximum << ": " << error;
        EXPECT_EQ(frame.bytes, c.luma) << c.maximum;
        EXPECT_EQ(frame.width, 2);
        EXPECT_EQ(frame.height, 2);
    }
}

TEST_F(CameraFramesTest, AHeaderLargerThanTheFileIsRefusedBeforeAllocating) {
    const std::string path = write("P5\n16384 16384\n255\n", Bytes{1, 2, 3});
    pf::camera::LumaFrame frame;
    std::string error;
    test::resetLargestAllocation();
    EXPECT_FALSE(pf::camera::readPgm(path, frame, error));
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
        const std::size_t size = std::size_t(16384) * 16384 + 32;
        if (c.make == Unfit::ABOVE_BOUND && path.back() == 'g') {
            const Bytes grey(2 * 2 * 3, 128);
            {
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
        test::resetLargestAllocation();
        EXPECT_FALSE(pf::camera::readFrameFile(path, frame, error));
        EXPECT_EQ(error, path + ": " + c.why);
        EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);
        EXPECT_TRUE(frame.bytes.empty());
    }
}

} // namespace
