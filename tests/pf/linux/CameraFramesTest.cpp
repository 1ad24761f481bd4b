// Frame files of the folder camera: binary PGM samples and headers.

#include "pf/linux/CameraFrames.h"

#include <fstream>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <string>
#include <support/AllocationCount.h>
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

} // namespace
