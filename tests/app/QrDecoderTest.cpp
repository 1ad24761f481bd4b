// Decoding one luminance frame: the plain try, the brightened and doubled centre, refused frames.

#include "Components/QrDecoder.h"

#include "app/QrTestImages.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const std::string TEXT = "KART-0042";

TEST(QrDecoderTest, ClearCodeDecodesOnTheFirstTry) {
    const int s = qrtest::codeSide(TEXT) * 8;
    std::vector<unsigned char> frame = qrtest::frameWithCode(TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, 8);
    QrDecoder decoder;
    EXPECT_EQ(decoder.recognizeFrame(frame.data(), frame.size(), 640, 480), TEXT);
    EXPECT_EQ(decoder.processFrame(frame.data(), frame.size(), 640, 480), TEXT);
}

TEST(QrDecoderTest, SmallDimCentredCodeNeedsTheSecondAttempt) {
    // Two pixels a module, dark 20 on 40: too little contrast for the plain try.
    const int s = qrtest::codeSide(TEXT) * 2;
    std::vector<unsigned char> frame =
        qrtest::frameWithCode(TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, 2, 20, 40, 40);
    QrDecoder decoder;
    EXPECT_EQ(decoder.recognizeFrame(frame.data(), frame.size(), 640, 480), "");
    EXPECT_EQ(decoder.processFrame(frame.data(), frame.size(), 640, 480), TEXT);
}

TEST(QrDecoderTest, BlankFrameGivesEmptyText) {
    std::vector<unsigned char> frame(640 * 480, 128);
    EXPECT_EQ(QrDecoder().processFrame(frame.data(), frame.size(), 640, 480), "");
}

TEST(QrDecoderTest, FramesSmallerThanTheirSizeOrTooNarrowAreRefused) {
    const int s = qrtest::codeSide(TEXT) * 4;
    std::vector<unsigned char> frame = qrtest::frameWithCode(TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, 4);
    QrDecoder decoder;
    struct Case {
        std::size_t size;
        int width, height;
    } cases[] = {
        {640 * 480 - 1, 640, 480}, // one byte short: reading it would run past the block
        {640 * 480, 0, 480},
        {640 * 480, 640, -1},
        {640 * 480, 100, 480}, // the centre square is wider than the frame
    };
    for (const Case& c : cases) {
        // A heap copy of exactly `size` bytes, so that ASan sees any read past it.
        std::vector<unsigned char> copy(frame.begin(), frame.begin() + static_cast<long>(c.size));
        EXPECT_EQ(decoder.processFrame(copy.data(), copy.size(), c.width, c.height), "")
            << c.size << " " << c.width << "x" << c.height;
    }
}

TEST(QrDecoderTest, BrightnessEstimateIsARunningBlend) {
    const unsigned char pixels[] = {0, 100, 200};
    EXPECT_EQ(QrDecoder::estimateBrightness(pixels, 1), 0);
    EXPECT_EQ(QrDecoder::estimateBrightness(pixels, 3), 125); // (0+100)/2 = 50, (50+200)/2 = 125
}

TEST(QrDecoderTest, BrighteningTable) {
    struct Case {
        int m;
        unsigned char in, out;
    } cases[] = {
        {100, 200, 255}, // 631, capped
        {100, 50, 172},  // 172.99999 truncated: the factor is held in single precision
        {100, 0, 20},    {0, 0, 0}, {0, 1, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QrDecoder::brighten(c.in, c.m), c.out) << "m " << c.m << " p " << int(c.in);
    EXPECT_TRUE(QrDecoder::isDim(114));
    EXPECT_FALSE(QrDecoder::isDim(115));
}

TEST(QrDecoderTest, SecondAttemptBrightensADimCentreButLeavesABrightOne) {
    // Only the crop is observable in place: the first n × n bytes hold the square after the call.
    const int width = 10, height = 10, n = 6;
    for (unsigned char level : {100, 115}) {
        std::vector<unsigned char> frame(width * height, level);
        QrDecoder().preprocessRecognizeFrame(frame.data(), frame.size(), width, height);
        const unsigned char expected = level == 100 ? QrDecoder::brighten(100, 100) : 115;
        for (int i = 0; i < n * n; ++i)
            ASSERT_EQ(frame[i], expected) << int(level) << " at " << i;
    }
}

} // namespace
