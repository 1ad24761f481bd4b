// The folder-of-frames camera: statuses, frames and their delivery on the main thread.

#include "pf/CameraTestImages.h"
#include "pf/linux/CameraFrameFolder.h"
#include "pf/linux/CameraFrames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <img/ImageWriter.h>
#include <io/FileOutputStream.h>
#include <io/ReadBounds.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/System.h>
#include <pf/Camera.h>
#include <pf/CameraListener.h>
#include <string>
#include <support/AllocationCount.h>
#include <support/LogCapture.h>
#include <thread>
#include <unistd.h>
#include <util/Settings.h>
#include <vector>

namespace {

// Keeps what a camera delivers, for the test to inspect afterwards. It takes the thread that
// constructs it as the main thread, so it has to be made on the thread that later processes the
// events. The camera gets its plain address, which is why each test declares the recorder before
// the camera: locals are destroyed in reverse order, so the camera goes first.
struct Recorder : pf::CameraListener {
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, std::string>> statuses;
    std::vector<std::vector<unsigned char>> frames;
    int width = 0, height = 0;
    bool offThread = false;

    void onFrameAvailable(unsigned char* data, unsigned long size, int w, int h) override {
        // Once set, the flag stays set: a later call on the right thread cannot hide an earlier
        // one on a wrong thread.
        offThread |= std::this_thread::get_id() != mainThread;
        // The bytes are copied, so a frame can be checked after the callback has returned. Width
        // and height are not kept per frame and tell only of the latest one.
        frames.emplace_back(data, data + size);
        width = w;
        height = h;
    }
    void onCameraStatus(pf::Camera::Status status, const std::string& message) override {
        offThread |= std::this_thread::get_id() != mainThread;
        statuses.emplace_back(status, message);
    }
};

using cameratest::writePgm;

// A grey PNG of `value` written through the engine's writer, as an RGB picture.
void writePng(const std::string& path, int width, int height, unsigned char value) {
    // All three channels hold the same value, so the channel order does not matter and the
    // luminance is the value itself: 77 in every channel must come back as a grey of 77. The cast
    // comes first so that the product is computed in std::size_t rather than int.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3, value);
    io::FileOutputStream file(path);
    img::ImageWriter::writePNG(file, rgb.data(), width, height,
                               img::SurfaceFormat(img::SurfaceFormat::B8G8R8));
}

// Gives each test an empty frames folder of its own and points the process-wide settings at it. A
// test writes its files first, then makes a camera, then pumps the event queue, since the recorder
// is filled from processed events.
class CameraTest : public ::testing::Test {
protected:
    /// Expects the start-up check to refuse the frames folder as holding no frame it can read.
    void expectNoReadableFrame() const {
        try {
            pf::Camera::checkFramesFolder(m_folder);
            ADD_FAILURE() << "taken";
        } catch (const lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The camera frames folder " + m_folder + " holds no readable frame (.pgm or .png)");
        }
    }

    // At 200 frames a second a frame is due every 5 ms, so tests that wait for several rounds of
    // the folder end quickly. Setting the rate before every test also undoes the values that the
    // test of refused rates leaves behind.
    void SetUp() override {
        util::Settings::instance().set("cameraFrames", m_folder);
        util::Settings::instance().set("cameraFrameRate", "200");
        // A webcam on the machine that runs the tests never takes the place of the frames folder.
        util::Settings::instance().set("cameraDevices", "false");
    }
    // Events still queued are dropped here, so the next test's pump cannot run something left over
    // from this one, whose recorder is already gone.
    void TearDown() override {
        lang::event::clearEvents();
        util::Settings::instance().set("cameraFrames", "");
    }

    // Processes events until `done` or five minutes, which only a hang takes.
    template <class F>
    void pump(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        // The condition is tested before any event is processed, so a condition that already holds
        // returns at once. Running out of time is not reported here: callers must check the result
        // themselves after pumping.
        while (!done() && std::chrono::steady_clock::now() < end) {
            lang::event::process(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Has to stay above m_folder: members are initialised in the order of their declaration, and
    // m_folder is read from this one.
    io::test::TemporaryFolder m_temporary;
    const std::string m_folder = m_temporary.path();
};

TEST_F(CameraTest, ReportsStatusThenLoopsFramesOnTheMainThread) {
    writePgm(m_folder + "/a.pgm", 640, 480, 10);
    writePgm(m_folder + "/b.pgm", 640, 480, 20);
    Recorder recorder;
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    // Frames come in folder order, but one that finds the previous still undelivered is dropped.
    auto seen = [&](unsigned char value) {
        for (const auto& frame : recorder.frames)
            if (frame[0] == value)
                return true;
        return false;
    };
    // With two files, a third frame can only be a repeat, which shows that the folder loops. The
    // order of arrival is not checked, because a dropped frame may change it.
    pump([&] { return seen(10) && seen(20) && recorder.frames.size() >= 3; });
    // An ASSERT, since the next line indexes the vector and must not run on an empty one.
    ASSERT_EQ(recorder.statuses.size(), 1u);
    EXPECT_EQ(recorder.statuses[0], std::make_pair(0, std::string("Camera successfully initialized")));
    ASSERT_GE(recorder.frames.size(), 3u);
    EXPECT_TRUE(seen(10) && seen(20));
    EXPECT_FALSE(recorder.offThread);
    EXPECT_EQ(recorder.width, 640);
    EXPECT_EQ(recorder.height, 480);
    for (const auto& frame : recorder.frames) {
        // One byte a sample and no row padding: 640 x 480 gives 307200 bytes.
        ASSERT_EQ(frame.size(), 640u * 480u);
        EXPECT_TRUE(frame[0] == 10 || frame[0] == 20);
    }
    // Two files of the same size give one entry, so the list holds distinct sizes rather than one
    // per file.
    EXPECT_EQ(camera->getSupportedImageResolutions(), std::vector<pf::Camera::Size>({{640, 480}}));
}

TEST_F(CameraTest, WithTheClockStoppedTheStatusAndTheFirstFrameAreQueuedOnceTheCameraIsMade) {
    writePgm(m_folder + "/a.pgm", 640, 480, 10);
    Recorder recorder;
    // A run whose clock follows its frames finds both in the frame that opened the camera.
    lang::System::stopClock();
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    // The clock is started again before anything is checked, so a failed check cannot leave it
    // stopped for the tests that follow.
    lang::System::startClock();
    // A single pass instead of a pump: both the status and the frame must already be waiting in
    // the queue.
    lang::event::process(0);
    EXPECT_EQ(recorder.statuses.size(), 1u);
    EXPECT_EQ(recorder.frames.size(), 1u);
}

TEST_F(CameraTest, PngFramesPlayAsTheirLuminanceAndBrokenFilesAreSkipped) {
    writePng(m_folder + "/a.png", 352, 288, 77);
    // This text lacks the signature that every PNG starts with. As b.png comes after a.png, the
    // folder has to pass over it to play a.png again.
    std::ofstream(m_folder + "/b.png") << "not a png";
    Recorder recorder;
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    // The second frame can only be a.png once more, so reaching it shows that the broken file does
    // not stop playback.
    pump([&] { return recorder.frames.size() >= 2; });
    ASSERT_GE(recorder.frames.size(), 2u);
    EXPECT_EQ(recorder.width, 352);
    EXPECT_EQ(recorder.height, 288);
    for (const auto& frame : recorder.frames) {
        ASSERT_EQ(frame.size(), 352u * 288u);
        EXPECT_EQ(frame[0], 77);
        // The last byte is checked as well as the first, to show that the picture is filled to its
        // end.
        EXPECT_EQ(frame.back(), 77);
    }
}

TEST_F(CameraTest, FrontRequestOpensTheBackCamera) {
    writePgm(m_folder + "/a.pgm", 352, 288, 1);
    EXPECT_TRUE(pf::Camera::isSupported());
    EXPECT_TRUE(pf::Camera::isAvailable(pf::Camera::POSITION_BACK));
    EXPECT_FALSE(pf::Camera::isAvailable(pf::Camera::POSITION_FRONT));
    EXPECT_FALSE(pf::Camera::isAvailable(static_cast<pf::Camera::Position>(0)));
    Recorder recorder;
    // The front position was just reported as unavailable, yet asking for it must not throw: the
    // folder's frames play all the same.
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_FRONT, &recorder);
    pump([&] { return !recorder.frames.empty(); });
    EXPECT_EQ(recorder.width, 352);
}

TEST_F(CameraTest, NoSourceThrowsNotAvailable) {
    // Undoes the folder chosen in SetUp. With camera devices switched off there too, no source is
    // left.
    util::Settings::instance().set("cameraFrames", "");
    Recorder recorder;
    EXPECT_FALSE(pf::Camera::isSupported());
    try {
        pf::Camera camera(pf::Camera::POSITION_BACK, &recorder);
        FAIL() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Camera not available");
    }
}

TEST_F(CameraTest, AFrameRateThatIsNoWholeNumberOfFramesASecondIsRefusedNamingTheSetting) {
    Recorder recorder;
    // Zero and 1001 are whole numbers out of range, 7.5 is a fraction and -15 is negative. In the
    // fifth text the quotes are part of the value, so it is not read as 15.
    for (const char* rate : {"0", "1001", "7.5", "-15", "\"15\"", "fast"}) {
        SCOPED_TRACE(rate);
        util::Settings::instance().set("cameraFrameRate", rate);
        try {
            pf::Camera camera(pf::Camera::POSITION_BACK, &recorder);
            // ADD_FAILURE rather than FAIL, which would leave the test and keep the remaining
            // rates from being tried.
            ADD_FAILURE() << "taken";
        } catch (const lang::Exception& e) {
            // The name is searched for with its quotes, as the message has to show it.
            EXPECT_NE(std::string(e.what()).find("\"cameraFrameRate\""), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(recorder.statuses.empty());
}

TEST_F(CameraTest, FolderWithoutFramesReportsInputFailure) {
    // The header announces 640 x 480 samples, but the file ends right after it, so all 307200
    // bytes are absent.
    std::ofstream(m_folder + "/broken.pgm") << "P5\n640 480\n255\n";
    Recorder recorder;
    // Construction succeeds here, unlike with no source at all: a folder without a usable frame is
    // reported later, as status 2 through the listener.
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    pump([&] { return !recorder.statuses.empty(); });
    ASSERT_EQ(recorder.statuses.size(), 1u);
    EXPECT_EQ(recorder.statuses[0],
              std::make_pair(2, std::string("Camera initialization failed, unable to add input")));
    EXPECT_TRUE(recorder.frames.empty());
}

TEST_F(CameraTest, ResolutionOutsideThePresetsThrowsAndKnownUnusableOneReportsStatus1) {
    writePgm(m_folder + "/a.pgm", 640, 480, 1);
    Recorder recorder;
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    try {
        // 800 x 600 is refused by an exception at the call itself, whatever the folder holds.
        camera->setImageResolution({800, 600});
        FAIL() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Camera resolution not supported");
    }
    // The size of the folder's frame is accepted silently. 1280 x 720 may be asked for, but no
    // frame has it, so it ends in a status. Exactly two statuses are expected below, the start and
    // this failure, which shows that the first call added none.
    camera->setImageResolution({640, 480});
    camera->setImageResolution({1280, 720});
    pump([&] { return recorder.statuses.size() >= 2; });
    ASSERT_EQ(recorder.statuses.size(), 2u);
    EXPECT_EQ(recorder.statuses[1], std::make_pair(1, std::string("Setting camera resolution failed")));
}

TEST_F(CameraTest, DestroyedCameraDeliversNothingStillInFlight) {
    writePgm(m_folder + "/a.pgm", 640, 480, 1);
    Recorder recorder;
    {
        lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
        // Adds a failure status to the start-up status and the frames. The 50 ms that follow are
        // about ten frame periods at 200 a second, and no event is processed in this block, so
        // whatever was queued is still undelivered when the camera is destroyed.
        camera->setImageResolution({1280, 720});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Leaves time for anything late to reach the queue before the one pass that would deliver it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lang::event::process(0);
    EXPECT_TRUE(recorder.statuses.empty());
    EXPECT_TRUE(recorder.frames.empty());
}

TEST_F(CameraTest, AFrameFileAboveItsBoundIsSkippedUnreadAsAFrameThatDoesNotRead) {
    // A whole frame of 16384 x 16384 samples, 256 MiB: far above the bound of a frame file.
    const std::string large = m_folder + "/large.pgm";
    io::test::writeFile(large, "P5\n16384 16384\n255\n");
    // The header takes 19 bytes: 3 for "P5", 12 for the size and 4 for "255", each with its line
    // end. Extending the file to 268435456 + 19 bytes gives it its full length in zero bytes
    // without writing them.
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(std::size_t(16384) * 16384 + 19)), 0);
    const std::string refusal = large + ": it is larger than " + std::to_string(io::bounds::CAMERA_FRAME) +
                                " bytes, the most read of such a file";

    // The start-up check finds no frame in it, and reads none of it.
    test::resetLargestAllocation();
    expectNoReadableFrame();
    // The limit of 1 MiB lies far below the 256 MiB of the file, so reading it whole into memory
    // would show here.
    EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);

    // Beside a frame that reads, it is skipped with one line, and the other frame plays.
    writePgm(m_folder + "/a.pgm", 352, 288, 5);
    // Starts after the start-up check, so only lines logged from here on are counted.
    support::LogCapture log;
    Recorder recorder;
    test::resetLargestAllocation();
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);
    const std::string skipped = "Skipping frame: " + refusal;
    // Three frames from the one readable file mean that the folder came past large.pgm at least
    // twice. The exact count of one below then shows that the warning is not repeated at each
    // round.
    pump([&] {
        return recorder.frames.size() >= 3 && log.count(lang::log::PRIORITY_WARNING, "Camera", skipped);
    });
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Camera", skipped), 1);
    ASSERT_FALSE(recorder.frames.empty());
    EXPECT_EQ(recorder.width, 352);
    EXPECT_EQ(recorder.frames[0][0], 5);
}

TEST_F(CameraTest, AFrameLargerThanTheCameraOffersIsSkippedFromItsHeaderUndecoded) {
    // 8192 x 8192 black pixels, 64 MiB decoded, in a whole PNG of 64 KiB.
    const std::string huge = m_folder + "/b.png";
    cameratest::writeBlackPng(huge, 8192, 8192);
    const std::string skipped = "Skipping frame: " + huge +
                                ": its header declares a frame of 8192 x 8192 pixels, larger than the 1920 x "
                                "1080 of the camera";

    // Alone in the folder, it fails the start-up check, undecoded, and the camera has no input.
    std::size_t decoded = pf::camera::decodedFrameCount();
    test::resetLargestAllocation();
    expectNoReadableFrame();
    EXPECT_LT(test::largestAllocation(), std::size_t(1) << 20);
    {
        support::LogCapture log;
        Recorder recorder;
        lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
        pump([&] { return !recorder.statuses.empty(); });
        ASSERT_EQ(recorder.statuses.size(), 1u);
        EXPECT_EQ(recorder.statuses[0].first, pf::Camera::STATUS_INPUT_FAILED);
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Camera", skipped), 1);
        // A skipped frame adds no resolution, although its header could be read.
        EXPECT_TRUE(camera->getSupportedImageResolutions().empty());
    }
    EXPECT_EQ(pf::camera::decodedFrameCount(), decoded);

    // Between two frames that read, it is skipped once, and never read again while they play in turn.
    writePgm(m_folder + "/a.pgm", 352, 288, 5);
    writePgm(m_folder + "/c.pgm", 352, 288, 6);
    support::LogCapture log;
    Recorder recorder;
    decoded = pf::camera::decodedFrameCount();
    lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
    const auto seen = [&](unsigned char value) {
        return std::count_if(recorder.frames.begin(), recorder.frames.end(),
                             [&](const std::vector<unsigned char>& frame) { return frame[0] == value; });
    };
    pump([&] { return seen(5) >= 3 && seen(6) >= 3; });
    EXPECT_GE(seen(5), 3);
    EXPECT_GE(seen(6), 3);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Camera", skipped), 1);
    // One decode for each readable file, although each has been delivered three times or more.
    EXPECT_EQ(pf::camera::decodedFrameCount(), decoded + 2) << "the frames that play stay decoded";
    EXPECT_EQ(recorder.width, 352);
    EXPECT_EQ(recorder.height, 288);
    EXPECT_EQ(camera->getSupportedImageResolutions(), std::vector<pf::Camera::Size>({{352, 288}}));
}

TEST_F(CameraTest, AFolderOfManyFramesKeepsAFewDecodedAndDecodesTheOthersEachTimeTheyPlay) {
    constexpr std::size_t HELD = pf::camera::FrameFolder::HELD_FRAMES;
    // The two counts stand on either side of the limit: a folder whose frames can all be held, and
    // one with two frames too many.
    for (const std::size_t count : {HELD, HELD + 2}) {
        SCOPED_TRACE(count);
        // A folder per count, in place of the one from SetUp, so the files of the first round are
        // not played in the second.
        io::test::TemporaryFolder temporary;
        util::Settings::instance().set("cameraFrames", temporary.path());
        // Numbering from 10 gives names of equal length, whose text order is their numeric order.
        // Each file is filled with its own index, which tells later which file a recorded frame
        // came from.
        for (std::size_t index = 0; index < count; ++index)
            writePgm(temporary / ("frame" + std::to_string(10 + index) + ".pgm"), 16, 16,
                     static_cast<unsigned char>(index));
        Recorder recorder;
        const std::size_t decoded = pf::camera::decodedFrameCount();
        lang::Ptr<pf::Camera> camera = new pf::Camera(pf::Camera::POSITION_BACK, &recorder);
        // Each frame played three times at least: the folder went round twice.
        const auto playedThrice = [&] {
            for (std::size_t index = 0; index < count; ++index) {
                if (std::count_if(recorder.frames.begin(), recorder.frames.end(),
                                  [&](const auto& frame) { return frame[0] == index; }) < 3)
                    return false;
            }
            return true;
        };
        pump(playedThrice);
        // The pump also returns when its time runs out, so the condition is checked again before
        // the decodes are counted.
        ASSERT_TRUE(playedThrice());
        // The camera is released before the counter is read, so it cannot go on decoding while the
        // result is worked out.
        camera = nullptr;
        const std::size_t decodes = pf::camera::decodedFrameCount() - decoded;
        if (count <= HELD) {
            EXPECT_EQ(decodes, count);
        } else {
            // The frames past the held ones are decoded at each round: three times at least.
            EXPECT_GE(decodes, HELD + (count - HELD) * 3);
        }
    }
}

TEST(CameraListenerTest, DefaultBufferGrowsZeroFilledAndShrinksKeepingBytes) {
    // Overrides nothing, so the base class's own buffer is what gets tested.
    struct Plain : pf::CameraListener {};
    Plain listener;
    unsigned char* bytes = listener.getBuffer(4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bytes[i], 0);
        bytes[i] = static_cast<unsigned char>(i + 1);
    }
    // The pointer is taken again after each call, as growing may move the bytes. The four written
    // values stay in front and the four new bytes are zero.
    bytes = listener.getBuffer(8);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8),
              std::vector<unsigned char>({1, 2, 3, 4, 0, 0, 0, 0}));
    bytes = listener.getBuffer(2);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
}

} // namespace
