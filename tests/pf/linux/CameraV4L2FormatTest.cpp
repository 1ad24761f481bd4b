// Captured YUYV and NV12 buffers turned into luma-first blocks.

#include "pf/linux/CameraFrames.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(CameraV4L2FormatTest, YuyvWithRowPaddingBecomesLumaThenChroma) {
    // 4 x 2 pixels, 10 bytes per row (2 of padding, set to 0xEE).
    const Bytes yuyv = {10, 100, 11, 200, 12, 101, 13, 201, 0xEE, 0xEE,
                        20, 102, 21, 202, 22, 103, 23, 203, 0xEE, 0xEE};
    pf::camera::LumaFrame frame;
    ASSERT_TRUE(pf::camera::convertYuyv(yuyv.data(), yuyv.size(), 4, 2, 10, frame));
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.height, 2);
    EXPECT_EQ(frame.bytes, Bytes({10, 11, 12, 13, 20, 21, 22, 23, 100, 200, 101, 201}));
}

TEST(CameraV4L2FormatTest, Nv12WithRowPaddingIsPackedTight) {
    // 2 x 2 pixels, 3 bytes per row: two luma rows, then one chroma row.
    const Bytes nv12 = {1, 2, 0xEE, 3, 4, 0xEE, 50, 60, 0xEE};
    pf::camera::LumaFrame frame;
    ASSERT_TRUE(pf::camera::convertNv12(nv12.data(), nv12.size(), 2, 2, 3, frame));
    EXPECT_EQ(frame.bytes, Bytes({1, 2, 3, 4, 50, 60}));
}

TEST(CameraV4L2FormatTest, ShortOrMalformedBuffersAreRefused) {
    const Bytes bytes(19, 0);
    pf::camera::LumaFrame frame;
    struct Case {
        bool nv12;
        std::size_t size;
        int width, height, stride;
    } cases[] = {
        {false, 17, 4, 2, 10}, // one byte short of the last row
        {false, 16, 3, 2, 8},  // odd width
        {false, 16, 4, 2, 6},  // stride below the row
        {true, 7, 2, 2, 3},    // chroma cut short
        {true, 19, 0, 2, 3},   // empty frame
    };
    for (const Case& c : cases) {
        const bool ok =
            c.nv12 ? pf::camera::convertNv12(bytes.data(), c.size, c.width, c.height, c.stride, frame)
                   : pf::camera::convertYuyv(bytes.data(), c.size, c.width, c.height, c.stride, frame);
        EXPECT_FALSE(ok) << c.nv12 << " " << c.size << " " << c.width << "x" << c.height;
    }
}

} // namespace
