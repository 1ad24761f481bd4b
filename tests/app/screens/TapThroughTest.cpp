// The program itself, on the headless host, tapped through its first screens with a touch script: the
// splash screen, the main screen, the info screen and back.

#include "app/screens/ScreenFixture.h"
#include "io/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <screens/InfoState.h>
#include <sstream>
#include <support/RefusingAddress.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

/// The frames before the first tap: the main screen's entry has settled.
constexpr int SETTLING_FRAMES = 120;
/// The number of frames the scripted run lasts.
constexpr int RUN_FRAMES = SETTLING_FRAMES + 40;

struct ScriptedTap {
    std::string button; ///< the entity tapped
    int frame;          ///< the frame of the press; the release comes in the next
    math::float2 at;    ///< screen pixels
};

class TapThroughTest : public apptest::ScreenFixture {
protected:
    /// Runs the program headless over the generated bundle with `arguments`, its cloud and game server at an
    /// address that refuses; its output goes to "output" in the test's folder. @return its exit status.
    int runProgram(const std::string& arguments) {
        const std::string command =
            "cd '" + outside("") + "' && ALSOFT_DRIVERS=null MESA_GLES_VERSION_OVERRIDE=2.0 XDG_DATA_HOME='" +
            outside("data") + "' XDG_CACHE_HOME='" + outside("cache") +
            "' ZELMAR_CONFIGURE_DELAY_MS=0 ZELMAR_BUNDLE='" DASHMOOR_BUNDLE_DIR
            "' ZELMAR_SETTINGS='" DASHMOOR_SOURCE_DIR "/settings/development.json' ZELMAR_CLOUD_ADDRESS='" +
            m_refusing.url() + "' ZELMAR_GAME_SERVER_ADDRESS='" + m_refusing.url() +
            "' '" DASHMOOR_EXECUTABLE "' " + arguments + " > output 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Where the buttons are, found by running the same frames in this process: the main screen's popups
    /// first closed, then the info button, then the info screen's back button.
    std::vector<ScriptedTap> planTaps() {
        std::vector<ScriptedTap> taps;
        int frame = 0;
        const auto plan = [&](const std::string& button) {
            ecs::Entity* entity = find(button);
            const std::optional<math::float2> centre = entity ? centreOf(entity) : std::nullopt;
            EXPECT_TRUE(centre) << button;
            if (centre) {
                EXPECT_TRUE(centre->x >= 0 && centre->x < SCREEN_WIDTH && centre->y >= 0 &&
                            centre->y < SCREEN_HEIGHT)
                    << button << " lies off the screen";
                taps.push_back({button, frame, *centre});
                tapPixels(*centre);
                frames(3);
                frame += 5;
            }
        };
        frames(SETTLING_FRAMES);
        frame = SETTLING_FRAMES;
        while (Singleton<MainState>::m_instance && !Singleton<MainState>::m_instance->m_popups.empty() &&
               taps.size() < 4) {
            plan("close");
        }
        plan("btnInfo");
        EXPECT_NE(Singleton<InfoState>::m_instance, nullptr) << "the info button opens the info screen";
        plan("btnBack");
        EXPECT_NE(Singleton<MainState>::m_instance, nullptr) << "the back button returns to the main screen";
        return taps;
    }

    static std::string touchScript(const std::vector<ScriptedTap>& taps) {
        std::ostringstream script;
        int id = 0;
        for (const ScriptedTap& tap : taps) {
            ++id;
            script << "# " << tap.button << "\n";
            for (const char* phase : {"began", "ended"}) {
                script << (phase[0] == 'b' ? tap.frame : tap.frame + 1) << ' ' << phase << ' ' << id << ' '
                       << static_cast<int>(tap.at.x) << ' ' << static_cast<int>(tap.at.y) << "\n";
            }
        }
        return script.str();
    }

    /// The lines of the run's output that announce a screen ("> Name" or "< Name"), in order.
    std::vector<std::string> screenLines() {
        std::vector<std::string> lines;
        std::istringstream output(io::test::readFile(outside("output")));
        for (std::string line; std::getline(output, line);) {
            for (const char* mark : {"> ", "< "}) {
                const std::size_t at = line.find(std::string("]: ") + mark);
                if (at != std::string::npos && line.find("State", at) != std::string::npos) {
                    lines.push_back(line.substr(at + 3));
                }
            }
        }
        return lines;
    }

    /// The program's cloud and game server: an address that refuses.
    support::RefusingAddress m_refusing;
};

TEST_F(TapThroughTest, SplashMainInfoAndBackFromATouchScript) {
    const std::vector<ScriptedTap> taps = planTaps();
    ASSERT_GE(taps.size(), 2u);
    io::test::writeFile(outside("touches.txt"), touchScript(taps));
    // A player who has seen the tutorial: no popup waits for its first touch.
    ASSERT_EQ(::mkdir(outside("data").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(outside("data/dashmoor-companion").c_str(), 0700), 0);
    io::test::writeFile(outside("data/dashmoor-companion/save.json"), R"({"tutoriaDisplayed": true})");

    // A capture of each screen: the splash in the first frame, the main screen before the info button, the
    // info screen before its back button, the main screen again at the end.
    const ScriptedTap& info = taps[taps.size() - 2];
    const ScriptedTap& back = taps.back();
    const std::vector<std::pair<int, std::string>> captures = {
        {0, "tap-through-0-splash.png"},
        {info.frame - 1, "tap-through-1-main.png"},
        {back.frame - 1, "tap-through-2-info.png"},
        {RUN_FRAMES - 1, "tap-through-3-back.png"},
    };
    std::string arguments = "--headless --frames " + std::to_string(RUN_FRAMES) + " --touches touches.txt";
    for (const auto& [frame, file] : captures) {
        arguments += " --capture-at " + std::to_string(frame) + ":'" + apptest::screenArtefact(file) + "'";
    }
    ASSERT_EQ(runProgram(arguments), 0) << io::test::readFile(outside("output"));

    const std::vector<std::string> lines = screenLines();
    const auto position = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    for (const char* line : {"> SplashState", "< SplashState", "> MainState", "< MainState", "> InfoState",
                             "< InfoState"}) {
        EXPECT_LT(position(line), static_cast<long>(lines.size()))
            << line << " in " << ::testing::PrintToString(lines);
    }
    EXPECT_LT(position("> InfoState"), position("< InfoState"));
    const auto lastOpened = std::find_if(lines.rbegin(), lines.rend(),
                                         [](const std::string& line) { return line.rfind("> ", 0) == 0; });
    ASSERT_NE(lastOpened, lines.rend());
    EXPECT_EQ(*lastOpened, "> MainState") << "back on the main screen at the end";

    std::vector<std::string> pictures;
    for (const auto& [frame, file] : captures) {
        pictures.push_back(io::test::readFile(apptest::screenArtefact(file)));
        EXPECT_FALSE(pictures.back().empty()) << file;
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the splash screen and the main screen differ";
    EXPECT_NE(pictures[1], pictures[2]) << "the main screen and the info screen differ";
}

} // namespace
