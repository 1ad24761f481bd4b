// The scanner: camera choice, size choice, one decode at a time and results on the main thread.

#include "Components/QrScanner.h"

#include "app/QrTestImages.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <lang/System.h>
#include <thread>
#include <unistd.h>
#include <util/Settings.h>

namespace {

// The scanner is fed one synthetic 640 by 480 code, either straight through onFrameAvailable or
// from a folder of PGM files that a setting names, and the tests then run the event queue by hand
// until the outcome shows. Settings, the event queue and the clock are shared by the whole
// process, so the fixture and the tests put them back for whichever test runs next. The resolution
// table needs none of this and stands outside the fixture.
const std::string SCANNED_TEXT = "KART-0042";

std::vector<unsigned char> clearFrame() {
    const int s = qrtest::codeSide(SCANNED_TEXT) * 6;
    return qrtest::frameWithCode(SCANNED_TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, 6);
}

class QrScannerTest : public ::testing::Test {
protected:
    // With no frame folder and devices switched off there is no camera to open, which
    // NoCameraOpensNothing relies on. Other tests name a folder after this has run and before
    // start(), which needs the setting in place.
    void SetUp() override {
        util::Settings::instance().set("cameraFrameRate", "200");
        util::Settings::instance().set("cameraFrames", "");
        util::Settings::instance().set("cameraDevices", "false");
    }
    // Runs before the fixture's members are destroyed, so the setting stops naming the folder
    // while it still exists, and events left in the queue cannot reach the next test.
    void TearDown() override {
        lang::event::clearEvents();
        util::Settings::instance().set("cameraFrames", "");
    }

    void writeFrames() {
        const std::vector<unsigned char> frame = clearFrame();
        std::ofstream file(m_folder + "/code.pgm", std::ios::binary);
        file << "P5\n640 480\n255\n";
        file.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        // Closing flushes the header and all 307200 pixel bytes before the setting lets a camera
        // find the file.
        file.close();
        util::Settings::instance().set("cameraFrames", m_folder);
    }

    // Running out of time is silent here, so callers check their condition again afterwards. The
    // five minutes only bound a hang; a normal run leaves as soon as `done` holds.
    template <class F>
    void pump(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            lang::event::process(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Must stay above m_folder, which is initialised from it: members are built in the order they
    // are declared.
    io::test::TemporaryFolder m_temporary;
    const std::string m_folder = m_temporary.path();
};

// A size counts as 4:3 when height / 3 equals width / 4: 640x480 gives 160 on both sides, while
// the larger 1280x720 gives 240 and 320 and loses. In the third row all three fit and the largest
// wins from the middle of the list.
TEST(QrScannerSelectTest, ResolutionTable) {
    using Sizes = std::vector<pf::Camera::Size>;
    struct Case {
        Sizes sizes;
        pf::Camera::Size chosen;
    } cases[] = {
        {{{352, 288}, {640, 480}, {1280, 720}}, {640, 480}},
        {{{352, 288}, {1280, 720}, {1920, 1080}}, {0, 0}}, // 288 / 3 != 352 / 4: nothing is 4:3
        {{{320, 240}, {1024, 768}, {800, 600}}, {1024, 768}},
        {{}, {0, 0}},
    };
    for (const Case& c : cases) {
        const pf::Camera::Size chosen = QrScanner::selectResolution(c.sizes);
        EXPECT_EQ(chosen.width, c.chosen.width);
        EXPECT_EQ(chosen.height, c.chosen.height);
    }
}

TEST_F(QrScannerTest, FramesArrivingDuringADecodeAreDropped) {
    QrScanner scanner;
    int results = 0;
    lang::Ptr<lang::event::Link> counter =
        lang::event::listen(QrScanner::EVENT_QR_RECOGNIZED, [&](bool, const std::string&) { ++results; });
    std::vector<unsigned char> frame = clearFrame();
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 5; ++i)
            scanner.onFrameAvailable(frame.data(), frame.size(), 640, 480);
        pump([&] { return results == round; });
        // Waits past the first result, so that a second one from a frame wrongly accepted would
        // have time to be queued and counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lang::event::process(0);
        EXPECT_EQ(results, round);
        EXPECT_TRUE(scanner.isRecognized());
        EXPECT_EQ(scanner.getText(), SCANNED_TEXT);
        scanner.clearRecognized();
    }
}

TEST_F(QrScannerTest, ScansFromTheFolderCameraAndFallsBackToTheBackCamera) {
    writeFrames();
    QrScanner scanner;
    scanner.start();
    ASSERT_TRUE(scanner.isCameraOpen());
    EXPECT_EQ(scanner.getPosition(), pf::Camera::POSITION_BACK);
    pump([&] { return scanner.isRecognized(); });
    EXPECT_TRUE(scanner.isRecognized());
    EXPECT_EQ(scanner.getText(), SCANNED_TEXT);
    scanner.stop();
    EXPECT_FALSE(scanner.isCameraOpen());
    // Stopping also undoes the fallback: the position is the front one again.
    EXPECT_EQ(scanner.getPosition(), pf::Camera::POSITION_FRONT);
}

TEST_F(QrScannerTest, WithTheClockStoppedTheFirstFrameIsReadInTheFrameThatOpenedTheCamera) {
    writeFrames();
    QrScanner scanner;
    // A run whose clock follows its frames: the camera queues its first frame as it opens, the frame is
    // decoded when it arrives, and its result is queued behind it, whatever the threads' speed.
    lang::System::stopClock();
    scanner.start();
    lang::event::process(0);
    lang::event::process(0);
    // Restarted ahead of the checks, so that none of them can leave the clock stopped for later
    // tests.
    lang::System::startClock();
    EXPECT_TRUE(scanner.isRecognized());
    EXPECT_EQ(scanner.getText(), SCANNED_TEXT);
}

TEST_F(QrScannerTest, NoCameraOpensNothing) {
    QrScanner scanner;
    scanner.start();
    EXPECT_FALSE(scanner.isCameraOpen());
}

TEST_F(QrScannerTest, CameraFailureClosesTheCamera) {
    // A header with neither size nor pixels. The unnamed stream closes at the end of the
    // statement, so the file is complete before the setting names its folder.
    std::ofstream(m_folder + "/broken.pgm") << "P5\n";
    util::Settings::instance().set("cameraFrames", m_folder);
    QrScanner scanner;
    scanner.start();
    ASSERT_TRUE(scanner.isCameraOpen());
    // Opening succeeds despite the bad file; the failure shows only once events are processed.
    pump([&] { return !scanner.isCameraOpen(); });
    EXPECT_FALSE(scanner.isCameraOpen());
    EXPECT_EQ(scanner.getPosition(), pf::Camera::POSITION_FRONT);
}

TEST_F(QrScannerTest, DestroyingTheScannerDuringADecodeIsSafe) {
    // Declared outside the block so that the pixels outlive the scanner.
    std::vector<unsigned char> frame = clearFrame();
    {
        QrScanner scanner;
        scanner.onFrameAvailable(frame.data(), frame.size(), 640, 480);
    }
    lang::event::process(0); // the orphaned result finds no scanner
}

} // namespace
