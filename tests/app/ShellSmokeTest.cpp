// Starts the program as a user would and looks at the frame it drew.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/TestFiles.h>
#include <lang/Ptr.h>
#include <string>
#include <support/RefusingAddress.h>
#include <sys/wait.h>
#include <vector>

namespace {

class ShellSmokeTest : public ::testing::Test {
protected:
    /// Runs the program with `arguments` behind `prefix` and returns its exit status (-1 when it did not
    /// exit normally). Its output goes to the file "output". Its cloud and game server are addresses that
    /// refuse: nothing that listens on the machine can answer it.
    int runProgram(const std::string& prefix, const std::string& arguments) {
        const std::string command =
            "XDG_DATA_HOME='" + m_folder + "/data' XDG_CACHE_HOME='" + m_folder +
            "/cache' ZELMAR_CONFIGURE_DELAY_MS=0 ZELMAR_BUNDLE='" DASHMOOR_BUNDLE_DIR "' "
            "ZELMAR_SETTINGS='" DASHMOOR_SOURCE_DIR "/settings/development.json' ZELMAR_CLOUD_ADDRESS='" +
            m_cloud.url() + "' ZELMAR_GAME_SERVER_ADDRESS='" + m_gameServer.url() + "' " + prefix + " '" +
            DASHMOOR_EXECUTABLE "' " + arguments + " > '" + m_folder + "/output' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// The pixels of a captured PNG as R, G, B, A bytes; `width` and `height` receive its size.
    std::vector<std::uint8_t> readCapture(const std::string& fileName, int& width, int& height) {
        io::FileInputStream file(fileName);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(file, io::FILEFORMAT_PNG);
        width = reader->surfaceWidth();
        height = reader->surfaceHeight();
        const img::SurfaceFormat rgba(img::SurfaceFormat::A8B8G8R8);
        std::vector<std::uint8_t> pixels(rgba.getMemoryUsage(width, height));
        reader->readSurface(pixels.data(), rgba.getMemoryUsage(width, 1), width, height, rgba, nullptr,
                            img::SurfaceFormat());
        return pixels;
    }

    /// The frame is the whole screen, and a page covers the white the frame is cleared to.
    void expectDrawnPage(const std::string& fileName) {
        int width = 0;
        int height = 0;
        const std::vector<std::uint8_t> pixels = readCapture(fileName, width, height);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
        std::size_t notWhite = 0;
        for (std::uint8_t byte : pixels) {
            notWhite += byte != 0xFF;
        }
        EXPECT_GT(notWhite, pixels.size() / 2);
    }

    std::string output() { return io::test::readFile(m_folder + "/output"); }

    io::test::TemporaryFolder m_temporary;
    const std::string m_folder = m_temporary.path();
    support::RefusingAddress m_cloud;
    support::RefusingAddress m_gameServer;
};

TEST_F(ShellSmokeTest, HeadlessRunDrawsAndCapturesTheLastFrame) {
    const std::string capture = m_folder + "/frame.png";
    // The splash screen moves on in the third frame, and the main screen leaves its first two frames undrawn.
    ASSERT_EQ(runProgram("", "--headless --frames 6 --capture '" + capture + "'"), 0) << output();
    expectDrawnPage(capture);
}

/// The lines of `text` that hold `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

TEST_F(ShellSmokeTest, TheApplicationStartsOnTheSplashScreenWithoutErrors) {
    ASSERT_EQ(runProgram("", "--headless --frames 5"), 0) << output();
    EXPECT_EQ(linesWith(output(), "[INFO]: > ").front(), "[INFO]: > SplashState");
    // A first start has no registry yet, and its reader says so; the sounds and the scene are all there.
    const std::vector<std::string> errors = linesWith(output(), "[ERROR]");
    ASSERT_EQ(errors.size(), 1u) << output();
    EXPECT_NE(errors[0].find("zelmar.registry"), std::string::npos) << errors[0];

    ASSERT_EQ(runProgram("", "--headless --frames 5"), 0) << output();
    EXPECT_EQ(linesWith(output(), "[ERROR]"), std::vector<std::string>()) << output();
}

TEST_F(ShellSmokeTest, DesktopWindowUnderXvfbDrawsThePageAndQuits) {
    const std::string capture = m_folder + "/window.png";
    // Leak-checked in a sanitizer build, as every run of the program is.
    ASSERT_EQ(runProgram("SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1280x1024x24'",
                         "--frames 6 --capture '" + capture + "'"),
              0)
        << output();
    expectDrawnPage(capture);
}

TEST_F(ShellSmokeTest, OnlyAWindowLoadsSdl) {
    const struct {
        const char* prefix;
        const char* arguments;
        bool loaded;
    } cases[] = {
        {"", "--headless --frames 2", false},
        {"SDL_VIDEODRIVER=offscreen", "--frames 2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The dynamic loader names every library it loads.
        ASSERT_EQ(runProgram(std::string("LD_DEBUG=files ") + c.prefix, c.arguments), 0) << output();
        EXPECT_EQ(output().find("file=libSDL2") != std::string::npos, c.loaded);
    }
}

TEST_F(ShellSmokeTest, BadCommandLineFailsWithAMessage) {
    EXPECT_EQ(runProgram("", "--headless --frames none"), 1);
    EXPECT_NE(output().find("--frames needs a number from 1 to 1000000000, not \"none\""), std::string::npos)
        << output();
}

TEST_F(ShellSmokeTest, MissingBundleFailsWithAMessage) {
    EXPECT_EQ(runProgram("ZELMAR_BUNDLE=/nonexistent", "--headless --bundle /nonexistent"), 1);
    EXPECT_NE(output().find("Cannot open the bundle /nonexistent/"), std::string::npos) << output();
}

} // namespace
