/*
 * Checks capture(), both to a PNG file and into an image, by reading the file back or drawing the
 * captured image again. The source is the bound render target if there is one, otherwise the back
 * buffer, so the pictures take their size from it. Files replace an existing one only when the
 * capture succeeds. Image captures keep a scratch image in the context, which the image counters
 * include.
 */
#include "gr/gl/ContextGLTest.h"
#include "gr/gl/Picture.h"
#include "io/TestFiles.h"
#include "support/ExceptionMessage.h"

#include <fstream>
#include <gr/gles2/GL_Texture.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <string>
#include <vector>

namespace {

using gltest::Bytes;
using gltest::Picture;
using gltest::readPng;
using gr::Context;
using gr::gles2::GLFunction;
using Stats = gr::Context::Statistics;

class GL_ContextCaptureTest : public gltest::ContextGLTest {
protected:
    // GoogleTest builds a new fixture object for each test, so tests never see one another's
    // files.
    io::test::TemporaryFolder folder;
};

TEST_F(GL_ContextCaptureTest, AnEmptyFrameIsAWhitePngOfTheBackBufferSize) {
    clearFrame();
    context->present();
    context->capture(folder / "shot.png");
    const Picture picture = readPng(folder / "shot.png");
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 480);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i)
        ASSERT_EQ(picture.rgba[i], 255) << "byte " << i;
}

TEST_F(GL_ContextCaptureTest, WithARenderTargetTheTargetIsCaptured) {
    lang::Ptr<gr::Texture> target =
        context->createTexture(40, 30, 0, img::SurfaceFormat::A8B8G8R8, Context::USAGE_RENDER_TARGET);
    context->setRenderTarget(target.get());
    clearFrame(0xFF0000FF);
    // No present() here: the capture reads the target that is bound at the time of the call.
    context->capture(folder / "target.png");
    const Picture picture = readPng(folder / "target.png");
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 30);
    EXPECT_EQ(picture.at(39, 29), (Bytes{0, 0, 255, 255}));
}

TEST_F(GL_ContextCaptureTest, ThePictureIsWrittenTopRowFirst) {
    // Two rows are enough to tell top from bottom. glReadPixels returns the bottom row first, so
    // rows written as read would put white in row 0.
    open(2, 2);
    clearFrame(0xFF000000);
    context->fillRect2D(0xFFFFFFFF, 0, 1, 2, 1, Context::BLEND_AUTO);
    context->present();
    context->capture(folder / "rows.png");
    const Picture picture = readPng(folder / "rows.png");
    ASSERT_EQ(picture.width, 2);
    EXPECT_EQ(picture.at(0, 0), gltest::BLACK);
    EXPECT_EQ(picture.at(1, 0), gltest::BLACK);
    EXPECT_EQ(picture.at(0, 1), gltest::WHITE);
    EXPECT_EQ(picture.at(1, 1), gltest::WHITE);
}

TEST_F(GL_ContextCaptureTest, AnImageOfAnotherSizeIsRefusedBeforeAnyGLCall) {
    lang::Ptr<gr::Image> image =
        context->createImage(100, 100, 0, img::SurfaceFormat::B8G8R8, Context::USAGE_DEFAULT);
    // Comparing the total of GL calls shows that the size is checked before any pixels are read or
    // state is changed.
    const std::uint64_t total = gr::gles2::gl().totalCalls();
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { context->capture(image); }),
              "Wrong size capture target image");
    EXPECT_EQ(gr::gles2::gl().totalCalls(), total);
}

TEST_F(GL_ContextCaptureTest, ACapturedImageShowsTheFrameTheRightWayUp) {
    clearFrame(0xFF000000);
    context->fillRect2D(0xFFFF0000, 0, 0, 320, 100, Context::BLEND_AUTO); // red band at the top
    context->present();

    // A null image asks capture() to create one of the frame's size.
    lang::Ptr<gr::Image> shot = context->capture(lang::Ptr<gr::Image>());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 320);
    EXPECT_EQ(shot->height(), 480);
    EXPECT_EQ(context->renderTarget(), nullptr);

    clearFrame();
    shot->draw(context.get(), 0.0f, 0.0f, 0, 0, 320, 480, 320.0f, 480.0f);
    context->present();
    // An upside-down capture would have the red band in rows 380 to 479 and black at row 50.
    EXPECT_EQ(pixel(160, 50), gltest::RED);
    EXPECT_EQ(pixel(160, 300), gltest::BLACK);
}

TEST_F(GL_ContextCaptureTest, RepeatedImageCapturesReuseTheScratchImage) {
    clearFrame();
    lang::Ptr<gr::Image> shot = context->capture(lang::Ptr<gr::Image>());
    EXPECT_EQ(counter(Stats::IMAGES), 2) << "the captured image and the scratch image";
    gr::Image* scratch = context->captureScratchImage();
    // Passing the image back in fills and returns that same object, so the count stays at 2.
    EXPECT_EQ(context->capture(shot), shot);
    EXPECT_EQ(counter(Stats::IMAGES), 2);
    EXPECT_EQ(context->captureScratchImage(), scratch);
}

TEST_F(GL_ContextCaptureTest, AnUnwritableFileFailsWithTheStreamsError) {
    EXPECT_THROW(context->capture(folder / "missing/shot.png"), io::IOException);
}

TEST_F(GL_ContextCaptureTest, AFailedCaptureLeavesTheExistingFileAsItWas) {
    const std::string name = folder / "shot.bmp"; // a format the writers do not write
    {
        // The block closes the stream, so the text is in the file before the capture starts.
        std::ofstream earlier(name, std::ios::binary);
        earlier << "an earlier shot";
    }
    clearFrame();
    EXPECT_THROW(context->capture(name), io::IOException);
    // The read stops short at 15 characters. The zeros behind them end the C string, so text added
    // to the file would make the comparison fail.
    std::string kept(64, '\0');
    std::ifstream(name, std::ios::binary).read(&kept[0], 64);
    EXPECT_EQ(kept.c_str(), std::string("an earlier shot"));
    EXPECT_FALSE(std::ifstream(name + ".tmp").good()) << "the temporary file is removed";
}

TEST_F(GL_ContextCaptureTest, ASuccessfulCaptureReplacesTheExistingFile) {
    const std::string name = folder / "shot.png";
    {
        std::ofstream earlier(name, std::ios::binary);
        earlier << "an earlier shot";
    }
    clearFrame(0xFF0000FF);
    context->capture(name);
    EXPECT_EQ(readPng(name).at(0, 0), (Bytes{0, 0, 255, 255}));
    EXPECT_FALSE(std::ifstream(name + ".tmp").good());
}

TEST_F(GL_ContextCaptureTest, CapturesAreOpaqueWhateverTheBackBufferAlphaHolds) {
    clearFrame();
    // Alpha 0x80 is 128 of 255, so white keeps 127 / 255 of its green and blue: 127. The picture's
    // alpha must still be 255.
    context->fillRect2D(0x80FF0000, 0, 0, 320, 480, Context::BLEND_AUTO); // translucent red over white
    context->present();
    context->capture(folder / "shot.png");
    EXPECT_EQ(readPng(folder / "shot.png").at(10, 10), (Bytes{255, 127, 127, 255}));
}

} // namespace
