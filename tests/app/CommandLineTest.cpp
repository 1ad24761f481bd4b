// The command line as a user meets it: help, refusals that say what is wrong before anything runs, errors
// on standard error, and the ./run script.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <io/TestFiles.h>
#include <string>
#include <support/LogLineCheck.h>
#include <support/RefusingAddress.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        write("touches.txt", "0 began 1 10 10\n0 ended 1 10 10\n");
        folder("empty");
        folder("no-data");
        write("no-data/config.lua", "renderer = { \"gles2\" }\n");
        folder("no-renderer");
        folder("no-renderer/data");
        write("no-renderer/config.lua", "name = \"no renderer\"\n");
        folder("odd-config");
        folder("odd-config/data");
        write("odd-config/config.lua", "renderer = { \"gles2\" }\nwidth = \"wide\"\n");
        write("odd-config/data/rootresources.json", "{\"name\": \"app\"}");
        folder("odd-config/data/layouts");
        write("odd-config/data/layouts/splash_page.json", "{\"name\": \"splash_page\"}");
    }

    void write(const std::string& name, const std::string& text) { std::ofstream(m_root + name) << text; }

    void folder(const std::string& name) { ASSERT_EQ(::mkdir((m_root + name).c_str(), 0700), 0); }

    bool exists(const std::string& name) {
        struct stat status {};
        return ::stat((m_root + name).c_str(), &status) == 0;
    }

    /// Runs `command` with the test's data folders, the development settings, a cloud and a game server
    /// that refuse, and no start-up wait (unless `environment` sets others), keeping standard output and
    /// standard error apart; returns the exit status (-1 for a signal).
    int run(const std::string& environment, const std::string& command) {
        const std::string line = "cd '" + m_root + "' && XDG_DATA_HOME='" + m_root +
                                 "data' XDG_CACHE_HOME='" + m_root + "cache' ZELMAR_CONFIGURE_DELAY_MS=0 " +
                                 "ZELMAR_SETTINGS='" DASHMOOR_SOURCE_DIR "/settings/development.json' " +
                                 "ZELMAR_CLOUD_ADDRESS='" + m_cloud.url() + "' ZELMAR_GAME_SERVER_ADDRESS='" +
                                 m_gameServer.url() + "' " + environment + " " + command + " > '" + m_root +
                                 "stdout' 2> '" + m_root + "stderr'";
        const int status = std::system(line.c_str());
        m_out = read("stdout");
        m_err = read("stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Runs the program itself with `arguments`.
    int program(const std::string& arguments, const std::string& environment = "") {
        return run(environment, "'" DASHMOOR_EXECUTABLE "' " + arguments);
    }

    std::string read(const std::string& name) { return io::test::readFile(m_root + name); }

    io::test::TemporaryFolder m_folder;
    const std::string m_root = m_folder.path() + "/";
    support::RefusingAddress m_cloud;
    support::RefusingAddress m_gameServer;
    std::string m_out;
    std::string m_err;
};

TEST_F(CommandLineTest, HelpAndVersionPrintAndSucceed) {
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "Usage: dashmoor-companion [OPTION]... [CONFIG]\n"},
        {"-h", "Usage: dashmoor-companion"},
        {"--version", "dashmoor-companion 1.0.0\n"},
    };
    for (const auto& [arguments, output] : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(program(arguments), 0) << m_err;
        EXPECT_EQ(m_out.rfind(output, 0), 0u) << m_out;
        EXPECT_EQ(m_err, "");
    }
    program("--help");
    for (const char* option : {"--bundle", "--settings", "--headless", "--frames", "--touches", "--script",
                               "--capture", "--camera-frames", "--version", "configureDelayMs"}) {
        EXPECT_NE(m_out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(m_out.find("--game-server"), std::string::npos) << "only ./run takes it";
    const std::string programHelp = m_out;
    // ./run lists the program's options, then its own.
    ASSERT_EQ(run("ZELMAR_BUILD_DIR='" DASHMOOR_BUILD_DIR "'", "'" DASHMOOR_SOURCE_DIR "/run' --help"), 0)
        << m_err;
    EXPECT_EQ(m_out.rfind(programHelp, 0), 0u) << m_out;
    EXPECT_NE(m_out.find("\n  --game-server URL ", programHelp.size()), std::string::npos) << m_out;
}

/// `text` with each run of blanks and line ends as one space, none at either end, without the characters
/// of `drop`.
std::string plain(const std::string& text, const std::string& drop = "") {
    std::string result;
    for (const char c : text) {
        if (drop.find(c) != std::string::npos) {
            continue;
        }
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!result.empty() && result.back() != ' ')) {
            result += blank ? ' ' : c;
        }
    }
    if (!result.empty() && result.back() == ' ') {
        result.pop_back();
    }
    return result;
}

TEST_F(CommandLineTest, HelpAndReadmeDescribeTheDefaultBundleAlike) {
    ASSERT_EQ(program("--help"), 0) << m_err;
    // The help's entry: its first line after the option, and the lines under it that go on with it.
    const std::string option = "  --bundle DIR";
    std::size_t at = m_out.find(option);
    ASSERT_NE(at, std::string::npos) << m_out;
    std::string help;
    for (at += option.size(); at < m_out.size();) {
        const std::size_t end = m_out.find('\n', at);
        help += m_out.substr(at, end - at) + "\n";
        at = end + 1;
        if (m_out.compare(at, 8, "        ") != 0) {
            break;
        }
    }
    const std::string readme = io::test::readFile(DASHMOOR_SOURCE_DIR "/README.md");
    const std::string row = "| `--bundle DIR` |";
    const std::size_t start = readme.find(row);
    ASSERT_NE(start, std::string::npos);
    const std::size_t from = start + row.size();
    const std::string cell = readme.substr(from, readme.find(" |", from) - from);
    EXPECT_NE(plain(cell, "`").find(plain(help)), std::string::npos)
        << "the README says: " << plain(cell, "`") << "\nthe help says: " << plain(help);
}

TEST_F(CommandLineTest, RefusalsSayWhatIsWrongOnceOnStandardError) {
    const std::string& r = m_root;
    // FIFOs that nobody writes: opening one for reading (or writing) would wait for good.
    ASSERT_EQ(::mkfifo((r + "fifo").c_str(), 0600), 0);
    folder("fifo-frames");
    write("fifo-frames/0002.pgm", std::string("P5\n2 2\n255\n") + std::string(4, '\x80'));
    ASSERT_EQ(::mkfifo((r + "fifo-frames/0001.pgm").c_str(), 0600), 0);
    folder("fifo-bundle");
    folder("fifo-bundle/data");
    ASSERT_EQ(::mkfifo((r + "fifo-bundle/config.lua").c_str(), 0600), 0);
    // Files above the bound of their kind, which would otherwise read well.
    write("big.json", "{" + std::string(io::bounds::SETTINGS_FILE, ' ') + "}");
    write("big.script", std::string(io::bounds::RUN_SCRIPT + 1, '\n'));
    const auto tooLarge = [](std::size_t bound) {
        return "it is larger than " + std::to_string(bound) + " bytes, the most read of such a file";
    };
    const std::pair<std::string, std::string> cases[] = {
        {"-x", "Unknown option -x; --help lists the options"},
        {"--headless --fullscreen", "Unknown option --fullscreen; --help lists the options"},
        {"--headless --frames=0", "--frames needs a number from 1 to 1000000000, not \"0\""},
        {"--headless --frames 1000000001",
         "--frames needs a number from 1 to 1000000000, not \"1000000001\""},
        {"--headless --settings a.json --settings=b.json", "--settings is given twice"},
        {"--headless --settings=", "--settings needs a file"},
        {"--headless --bundle ''", "--bundle needs a folder"},
        {"--headless --capture=", "--capture needs a file name"},
        {"--headless --settings none.json",
         "Cannot read the settings file none.json: errno 2 (No such file or directory)"},
        {"--headless --touches none.txt",
         "Cannot read the touch script none.txt: errno 2 (No such file or directory)"},
        {"--touches touches.txt", "--touches plays a touch script only with --headless"},
        {"--headless --script none.script",
         "Cannot read the script none.script: errno 2 (No such file or directory)"},
        {"--script touches.txt", "--script plays a run script only with --headless"},
        {"--headless --camera-frames none",
         "Cannot open the camera frames folder none: errno 2 (No such file or directory)"},
        {"--headless --camera-frames empty",
         "The camera frames folder empty holds no readable frame (.pgm or .png)"},
        {"--headless --bundle no-data", "The bundle no-data/ has no data/ folder"},
        {"--headless --bundle '" + r + "gone'",
         "Cannot open the bundle " + r + "gone/: errno 2 (No such file or directory)"},
        {"--headless missing.lua",
         "Cannot read missing.lua in the bundle " DASHMOOR_BUNDLE_DIR "/: errno 2 (No "
         "such file or directory)"},
        {"--headless --bundle no-renderer",
         "No renderer was chosen: add renderer = { \"gles2\" } to config.lua"},
        {"--headless --capture gone/frame.png",
         "Cannot write the capture gone/frame.png: folder gone: errno 2 (No such file or directory)"},
        {"--headless --capture frame.gif",
         "Cannot write the capture frame.gif: no image writer knows its extension; use .png, .jpg or .webp"},
        {"--headless --settings fifo", "Cannot read the settings file fifo: it is not a regular file"},
        {"--headless --touches fifo", "Cannot read the touch script fifo: it is not a regular file"},
        {"--headless --script fifo", "Cannot read the script fifo: it is not a regular file"},
        {"--headless --camera-frames fifo-frames",
         "The camera frames folder fifo-frames holds 0001.pgm, which is not a regular file"},
        {"--headless --bundle fifo-bundle",
         "Cannot read config.lua in the bundle fifo-bundle/: it is not a regular file"},
        {"--headless --settings /dev/zero",
         "Cannot read the settings file /dev/zero: it is not a regular file"},
        {"--headless --settings big.json",
         "Cannot read the settings file big.json: " + tooLarge(io::bounds::SETTINGS_FILE)},
        {"--headless --script big.script",
         "Cannot read the script big.script: " + tooLarge(io::bounds::RUN_SCRIPT)},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        // Bounded: a refusal that did not come would leave the program waiting on a FIFO.
        EXPECT_EQ(run("", "timeout -s KILL 60 '" DASHMOOR_EXECUTABLE "' " + arguments), 1);
        EXPECT_EQ(m_err, "dashmoor-companion: " + message + "\n");
        EXPECT_EQ(m_out.find(message), std::string::npos) << m_out;
        EXPECT_EQ(m_out.find("errno"), std::string::npos) << m_out;
    }
    EXPECT_FALSE(exists("frame.gif"));
}

/// `text` as one word of a shell command line, whatever bytes it holds (but a single quote).
std::string word(const std::string& text) {
    return "'" + text + "'";
}

/// `output`, a program's log, without the line of a failed cloud login, which comes from a thread of its own
/// and misses a short run that ends first.
std::string withoutCloudLogin(const std::string& output) {
    const std::string login = "[INFO]: Cloud login at ";
    std::string kept;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size() - 1) + 1;
        if (output.compare(start, login.size(), login) != 0) {
            kept.append(output, start, end - start);
        }
        start = end;
    }
    return kept;
}

TEST_F(CommandLineTest, NamesAndValuesFromTheCommandLineShowEscapedInEveryLineTheProgramsPrint) {
    write("s\x1B[2J.json", "{");
    write("w\x1B[2J\n[ERROR]: f.script", "frames 1\nwait \"held\x1B]0;x\x07\xFF\" 2\n");
    write("w.script", "frames 1\nwait \"held\" 2\n");
    write("capture.script", "frames 1\ncapture \"s\x1B[2J.png\"\n");
    write("plain-capture.script", "frames 1\ncapture \"s.png\"\n");
    // The generated bundle under a name that every line loading one of its images shows.
    const std::string hostileBundle = "b\x1B[2J\n[ERROR]: forged";
    ASSERT_EQ(::symlink(DASHMOOR_BUNDLE_DIR, (m_root + hostileBundle).c_str()), 0);
    ASSERT_EQ(::symlink(DASHMOOR_BUNDLE_DIR, (m_root + "plain-bundle").c_str()), 0);
    const std::string program = "'" DASHMOOR_EXECUTABLE "' ";
    const std::string server = "timeout -s KILL 30 '" DASHMOOR_GAMESERVER_EXECUTABLE "' ";
    const std::string runScript = "ZELMAR_BUILD_DIR='" DASHMOOR_BUILD_DIR "' '" DASHMOOR_SOURCE_DIR "/run' ";
    const struct {
        const char* what;
        std::string command;
        int status;
        /// What standard error holds: whole lines, or the start of them where the lines go on.
        std::string errors;
        /// The number of lines on standard error.
        std::size_t lines;
        /// The same command with plain names and values: the lines of its log are the records that the
        /// command logs, one line each. Empty for a command that logs nothing.
        std::string plain = "";
        /// A line of the log that shows a name or value, escaped; empty for none.
        std::string logged = "";
    } cases[] = {
        {"an option with a screen clear", program + word("--fr\x1B[2James"), 1,
         "dashmoor-companion: Unknown option --fr\\u001B[2James; --help lists the options\n", 1},
        {"a number that is a BEL", program + "--headless --frames=" + word("\x07"), 1,
         "dashmoor-companion: --frames needs a number from 1 to 1000000000, not \"\\u0007\"\n", 1},
        {"a capture path with a forged record",
         program + "--headless --capture " + word("a\n[ERROR]: forged.gif"), 1,
         "dashmoor-companion: Cannot write the capture a\\n[ERROR]: forged.gif: no image writer knows its "
         "extension; use .png, .jpg or .webp\n",
         1},
        {"a settings path with a C1 control", program + "--headless --settings " + word("\xC2\x9B.json"), 1,
         "dashmoor-companion: Cannot read the settings file \\u009B.json: errno 2 (No such file or "
         "directory)\n",
         1},
        {"a settings file that is not JSON", program + "--headless --settings " + word("s\x1B[2J.json"), 1,
         "dashmoor-companion: Settings file s\\u001B[2J.json is not JSON: ", 1},
        {"a touch script path that is not UTF-8", program + "--headless --touches " + word("\xFF\xFE"), 1,
         "dashmoor-companion: Cannot read the touch script \\xFF\\xFE: errno 2 (No such file or directory)\n",
         1},
        {"a run script's name and its quoted text",
         program + "--headless --script " + word("w\x1B[2J\n[ERROR]: f.script"), 1,
         "dashmoor-companion: w\\u001B[2J\\n[ERROR]: f.script:2: no log message held "
         "\"held\\u001B]0;x\\u0007\\xFF\" within 2 frames\n",
         1, program + "--headless --script w.script"},
        {"captures named on the command line",
         program + "--headless --frames 2 --capture-at " + word("1:one\x1B[2J.png") + " --capture " +
             word("shot\n[ERROR]: forged.png"),
         0, "Wrote frame 1 to one\\u001B[2J.png\nWrote the last frame to shot\\n[ERROR]: forged.png\n", 2,
         program + "--headless --frames 2 --capture-at 1:one.png --capture shot.png"},
        {"a capture named by a run script", program + "--headless --script capture.script", 0,
         "Wrote s\\u001B[2J.png (frame 1)\n", 1, program + "--headless --script plain-capture.script"},
        {"a bundle folder's name in the lines that load its images",
         program + "--headless --frames 2 --bundle " + word(hostileBundle), 0, "", 0,
         program + "--headless --frames 2 --bundle plain-bundle",
         "[INFO] (GL): Loading image b\\u001B[2J\\n[ERROR]: forged/data/debugborder.png: "},
        {"the game server's port", server + "--port " + word("\x1B[2J") + " none.json", 1,
         "dashmoor-gameserver: bad port \\u001B[2J\n", 1},
        {"the game server's scenario path", server + word("\xFF\xFE\n[ERROR]: forged.json"), 1,
         "dashmoor-gameserver: Cannot read the scenario \\xFF\\xFE\\n[ERROR]: forged.json", 1},
        {"an option of the game server, before its usage", server + word("--x\x1B[2J"), 1,
         "dashmoor-gameserver: unknown option --x\\u001B[2J\nusage: dashmoor-gameserver ", 7},
        {"./run's game server address, refused by the program",
         runScript + "--headless --frames 1 --game-server " + word("http://a\x1B[2J\n[ERROR]: x"), 1,
         "dashmoor-companion: Setting \"gameServerAddress\" (from ZELMAR_GAME_SERVER_ADDRESS) must be an "
         "https address, or an http one on this machine (localhost, 127.x.x.x or [::1]) when "
         "\"gameServerLoopbackHttp\" is true, not \"http://a\\u001B[2J\\n[ERROR]: x\": its port is not a "
         "number from 1 to 65535\n",
         1},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each run a first start, as its twin's is, with its first-start lines.
        const std::string data = "XDG_DATA_HOME='" + m_root + "data-" + std::to_string(++row);
        std::size_t records = 0;
        if (!c.plain.empty()) {
            run(data + "-plain'", c.plain);
            const std::string plainLog = withoutCloudLogin(m_out);
            records = static_cast<std::size_t>(std::count(plainLog.begin(), plainLog.end(), '\n'));
        }
        EXPECT_EQ(run(data + "'", c.command), c.status) << m_err;
        EXPECT_EQ(m_err.compare(0, c.errors.size(), c.errors), 0) << m_err;
        support::expectPrintedLines(m_err, c.lines);
        // Each record the program logged, one line, whatever names and values it shows.
        support::expectPrintedLines(withoutCloudLogin(m_out), records);
        if (!c.logged.empty()) {
            EXPECT_NE(m_out.find("\n" + c.logged), std::string::npos) << m_out;
        }
    }
    EXPECT_TRUE(exists("one\x1B[2J.png"));
    EXPECT_TRUE(exists("shot\n[ERROR]: forged.png"));
    EXPECT_TRUE(exists("s\x1B[2J.png"));
}

TEST_F(CommandLineTest, ACaptureWhereNoFileCanBeMadeIsRefusedBeforeTheRun) {
    // /proc takes no new file, even from a user whom its permissions let write.
    EXPECT_EQ(program("--headless --capture /proc/frame.png"), 1);
    EXPECT_EQ(m_err.rfind("dashmoor-companion: Cannot write the capture /proc/frame.png: ", 0), 0u) << m_err;
    EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << m_err;
    EXPECT_EQ(m_out, "") << "nothing ran";
    EXPECT_EQ(::access("/proc/frame.png", F_OK), -1);
    // A folder that takes files is left as it was.
    folder("shots");
    EXPECT_EQ(program("--headless --capture shots/frame.gif"), 1);
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + m_root + "shots')\"").c_str()), 0)
        << "the check made no file";
}

TEST_F(CommandLineTest, AWaitThatRunsOutNamesTheScriptsFileAndLine) {
    folder("scripts");
    write("scripts/wait.script", "frames 1\nwait \"never logged\" 2\n");
    EXPECT_EQ(program("--headless --script scripts/wait.script"), 1);
    EXPECT_EQ(m_err,
              "dashmoor-companion: scripts/wait.script:2: no log message held \"never logged\" within 2 "
              "frames\n");
}

TEST_F(CommandLineTest, ABundleWithoutItsSheetsEndsWithOneLineNamingWhatIsMissing) {
    // The generated bundle, less its sheets.
    folder("no-sheets");
    folder("no-sheets/data");
    const std::string links = "cd '" + m_root +
                              "no-sheets' && ln -s '" DASHMOOR_BUNDLE_DIR "/config.lua' . && "
                              "for f in '" DASHMOOR_BUNDLE_DIR "'/data/*; do "
                              "[ \"${f##*/}\" = sheets ] || ln -s \"$f\" data/; done";
    ASSERT_EQ(std::system(links.c_str()), 0);
    EXPECT_EQ(program("--headless --frames 10 --bundle no-sheets"), 1);
    EXPECT_EQ(m_err,
              "dashmoor-companion: Failed to open no-sheets/data/sheets/pc/SPLASH_SCREEN_1.sheet.json with "
              "errno 2 (No such file or directory)\n");
}

TEST_F(CommandLineTest, ABadSettingIsRefusedBeforeTheRunByTheProgramAndByTheGameServer) {
    const std::string limit =
        "Setting \"jsonReplyLimitBytes\" (from ZELMAR_JSON_REPLY_LIMIT_BYTES) must be a whole "
        "number from 1 to 67108864";
    write("string.json", "{\"jsonReplyLimitBytes\": \"65536\"}");
    write("fraction.json", "{\"videoReplyLimitBytes\": 65536.5}");
    write("short-key.json", "{\"registryKey\": \"" + std::string(62, 'a') + "\"}");
    const std::pair<std::string, std::string> cases[] = {
        {"ZELMAR_JSON_REPLY_LIMIT_BYTES=-1", limit},
        {"ZELMAR_JSON_REPLY_LIMIT_BYTES=0", limit},
        {"ZELMAR_JSON_REPLY_LIMIT_BYTES=text", limit},
        {"ZELMAR_JSON_REPLY_LIMIT_BYTES=1e30", limit},
        {"ZELMAR_JSON_REPLY_LIMIT_BYTES=67108865", limit},
        {"ZELMAR_SETTINGS=string.json",
         "Setting \"jsonReplyLimitBytes\" (from string.json) must be a whole number from 1 to 67108864"},
        {"ZELMAR_KEY_DERIVATION_ITERATIONS=-1",
         "Setting \"keyDerivationIterations\" (from ZELMAR_KEY_DERIVATION_ITERATIONS) must be a whole number "
         "from 0 to 1000000"},
        {"ZELMAR_KEY_DERIVATION_ITERATIONS=2147483647",
         "Setting \"keyDerivationIterations\" (from ZELMAR_KEY_DERIVATION_ITERATIONS) must be a whole number "
         "from 0 to 1000000"},
        {"ZELMAR_REGISTRY_KEY=zz",
         "Setting \"registryKey\" (from ZELMAR_REGISTRY_KEY) must be 64 hexadecimal digits"},
        {"ZELMAR_REGISTRY_KEY=" + std::string(63, 'A') + "G",
         "Setting \"registryKey\" (from ZELMAR_REGISTRY_KEY) must be 64 hexadecimal digits"},
        {"ZELMAR_SETTINGS=short-key.json",
         "Setting \"registryKey\" (from short-key.json) must be 64 hexadecimal digits"},
        {"ZELMAR_SETTINGS=fraction.json",
         "Setting \"videoReplyLimitBytes\" (from fraction.json) must be a whole number from 1 to 4294967296"},
        {"ZELMAR_CLOUD_LOOPBACK_HTTP=yes",
         "Setting \"cloudLoopbackHttp\" (from ZELMAR_CLOUD_LOOPBACK_HTTP) must be true or false"},
        {"ZELMAR_GAME_SERVER_LOOPBACK_HTTP=1",
         "Setting \"gameServerLoopbackHttp\" (from ZELMAR_GAME_SERVER_LOOPBACK_HTTP) must be true or false"},
        {"ZELMAR_CONFIGURE_DELAY_MS=-5", "Setting \"configureDelayMs\" (from ZELMAR_CONFIGURE_DELAY_MS) must "
                                         "be a whole number from 0 to 3600000"},
        {"ZELMAR_CAMERA_FRAME_RATE=0.5",
         "Setting \"cameraFrameRate\" (from ZELMAR_CAMERA_FRAME_RATE) must be a whole number from 1 to 1000"},
        {"ZELMAR_CAMERA_DEVICES=no",
         "Setting \"cameraDevices\" (from ZELMAR_CAMERA_DEVICES) must be true or false"},
    };
    for (const auto& [environment, message] : cases) {
        SCOPED_TRACE(environment);
        EXPECT_EQ(program("--headless", environment), 1);
        EXPECT_EQ(m_err, "dashmoor-companion: " + message + "\n");
        EXPECT_EQ(m_out, "") << "nothing ran";
        // A server that took the settings would serve until stopped.
        EXPECT_EQ(run(environment, "timeout -s KILL 30 '" DASHMOOR_GAMESERVER_EXECUTABLE
                                   "' '" DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json'"),
                  1);
        EXPECT_EQ(m_err, "dashmoor-gameserver: " + message + "\n");
        EXPECT_EQ(m_out, "") << "the server did not start";
    }
}

TEST_F(CommandLineTest, TheGameServerRefusesASettingsFileOrScenarioItCannotTakeWithOneLine) {
    ASSERT_EQ(::mkfifo((m_root + "fifo").c_str(), 0600), 0);
    write("big.json", "{" + std::string(io::bounds::SETTINGS_FILE, ' ') + "}");
    write("big-scenario.json", "{" + std::string(io::bounds::SCENARIO, ' ') + "}");
    const std::string settings = DASHMOOR_SOURCE_DIR "/settings/development.json";
    const std::string scenario = DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json";
    const auto tooLarge = [](std::size_t bound) {
        return "it is larger than " + std::to_string(bound) + " bytes, the most read of such a file";
    };
    struct Case {
        std::string settings;
        std::string scenario;
        std::string message;
    };
    const Case cases[] = {
        {"fifo", scenario, "Cannot read the settings file fifo: it is not a regular file"},
        {"/dev/zero", scenario, "Cannot read the settings file /dev/zero: it is not a regular file"},
        {"big.json", scenario,
         "Cannot read the settings file big.json: " + tooLarge(io::bounds::SETTINGS_FILE)},
        {settings, "fifo", "Cannot read the scenario fifo: it is not a regular file"},
        {settings, "/dev/zero", "Cannot read the scenario /dev/zero: it is not a regular file"},
        {settings, "big-scenario.json",
         "Cannot read the scenario big-scenario.json: " + tooLarge(io::bounds::SCENARIO)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + " " + c.scenario);
        // Bounded: a server that waited on the FIFO, or read /dev/zero on and on, would never answer.
        EXPECT_EQ(run("", "timeout -s KILL 20 '" DASHMOOR_GAMESERVER_EXECUTABLE "' --settings '" +
                              c.settings + "' '" + c.scenario + "'"),
                  1);
        EXPECT_EQ(m_err, "dashmoor-gameserver: " + c.message + "\n");
        EXPECT_EQ(m_out, "") << "the server did not start";
    }
}

TEST_F(CommandLineTest, RunShowsWhyTheLocalGameServerDidNotStart) {
    ASSERT_EQ(::mkfifo((m_root + "fifo").c_str(), 0600), 0);
    EXPECT_EQ(run("ZELMAR_BUILD_DIR='" DASHMOOR_BUILD_DIR "'",
                  "timeout -s KILL 60 '" DASHMOOR_SOURCE_DIR "/run' --settings fifo --headless"),
              1);
    EXPECT_EQ(m_err, "run: the local game server did not start:\n"
                     "dashmoor-gameserver: Cannot read the settings file fifo: it is not a regular file\n");
}

TEST_F(CommandLineTest, AStartWithoutTheRegistryKeyIsRefusedBeforeTheRun) {
    // The development settings less the key: the key is all that is missing.
    std::string settings = io::test::readFile(DASHMOOR_SOURCE_DIR "/settings/development.json");
    const std::size_t key = settings.find("\"registryKey\"");
    ASSERT_NE(key, std::string::npos);
    settings.erase(key, settings.find('\n', key) + 1 - key);
    write("no-key.json", settings);
    EXPECT_EQ(program("--headless --frames 1", "ZELMAR_SETTINGS=no-key.json env -u ZELMAR_REGISTRY_KEY"), 1);
    EXPECT_EQ(m_err, "dashmoor-companion: Setting \"registryKey\" is not set: give 64 hexadecimal digits in "
                     "the settings file or in ZELMAR_REGISTRY_KEY\n");
    EXPECT_EQ(m_out, "") << "nothing ran";
}

TEST_F(CommandLineTest, AGameServerAddressThatIsNotHttpsIsRefusedBeforeTheRun) {
    // The development settings with the address, http to 127.0.0.1 with "gameServerLoopbackHttp" true,
    // replaced or taken out.
    const std::string settings = io::test::readFile(DASHMOOR_SOURCE_DIR "/settings/development.json");
    const std::size_t address = settings.find("\"gameServerAddress\"");
    ASSERT_NE(address, std::string::npos);
    const std::size_t end = settings.find('\n', address) + 1;
    const auto withAddress = [&](const std::string& value) {
        return settings.substr(0, address) + "\"gameServerAddress\": \"" + value + "\",\n" +
               settings.substr(end);
    };
    write("empty-address.json", withAddress(""));
    write("blank-host.json", withAddress("https:// "));
    write("no-address.json", settings.substr(0, address) + settings.substr(end));
    // The refusal of `value`, which came from `origin`, and why, where the rule alone does not say it.
    const auto refusal = [](const std::string& origin, const std::string& value, const std::string& why) {
        return "Setting \"gameServerAddress\" (from " + origin +
               ") must be an https address, or an http one on this machine (localhost, 127.x.x.x or [::1]) "
               "when \"gameServerLoopbackHttp\" is true, not \"" +
               value + "\"" + (why.empty() ? "" : ": " + why);
    };
    const std::string variable = "ZELMAR_GAME_SERVER_ADDRESS";
    const std::string host = "its host is neither a host name nor an IP address";
    const std::string port = "its port is not a number from 1 to 65535";
    const std::pair<std::string, std::string> cases[] = {
        {"ZELMAR_GAME_SERVER_ADDRESS=ftp://127.0.0.1:8440", refusal(variable, "ftp://127.0.0.1:8440", "")},
        {"ZELMAR_GAME_SERVER_ADDRESS=http://example.org:8440",
         refusal(variable, "http://example.org:8440", "")},
        {"ZELMAR_GAME_SERVER_ADDRESS='not a url'",
         refusal(variable, "not a url", "it is not a well-formed absolute URL")},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://", refusal(variable, "https://", "it names no host")},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://:443", refusal(variable, "https://:443", "it names no host")},
        {"ZELMAR_GAME_SERVER_ADDRESS='https:// '", refusal(variable, "https:// ", host)},
        {"ZELMAR_GAME_SERVER_ADDRESS='https://exa mple.com'",
         refusal(variable, "https://exa mple.com", host)},
        {"ZELMAR_GAME_SERVER_ADDRESS='https://[::1'", refusal(variable, "https://[::1", host)},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://games.example.org:99999",
         refusal(variable, "https://games.example.org:99999", port)},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://games.example.org:port",
         refusal(variable, "https://games.example.org:port", port)},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://player:hunter2@games.example.org",
         refusal(variable, "https://***@games.example.org", "it holds a user name or a password")},
        // libcurl reads a user part after one slash or three too.
        {"ZELMAR_GAME_SERVER_ADDRESS=https:/player:secretpass@games.example.org",
         refusal(variable, "https:/***@games.example.org", "it holds a user name or a password")},
        {"ZELMAR_GAME_SERVER_ADDRESS=https:///player:secretpass@games.example.org",
         refusal(variable, "https:///***@games.example.org", "it holds a user name or a password")},
        // Everything before the last "@" is hidden, however a URL parser reads the text: pasted with a
        // blank first or a tab after the colon, or with a "#", "/" or "?" in the password.
        {"ZELMAR_GAME_SERVER_ADDRESS=' https://player:secretpass@games.example.org'",
         refusal(variable, "***@games.example.org", "it is not a well-formed absolute URL")},
        {"ZELMAR_GAME_SERVER_ADDRESS='https:\t//player:secretpass@games.example.org'",
         refusal(variable, "https:***@games.example.org", "it is not a well-formed absolute URL")},
        {"ZELMAR_GAME_SERVER_ADDRESS='https://player:secret#pass@games.example.org'",
         refusal(variable, "https://***@games.example.org", port)},
        {"ZELMAR_GAME_SERVER_ADDRESS='https://player:secretpass/@games.example.org'",
         refusal(variable, "https://***@games.example.org", port)},
        {"ZELMAR_GAME_SERVER_ADDRESS='https://games.example.org?season=2'",
         refusal(variable, "https://games.example.org?season=2",
                 "it has a query or a fragment, which the request paths would follow")},
        {"ZELMAR_GAME_SERVER_LOOPBACK_HTTP=false",
         refusal(variable, m_gameServer.url(),
                 "\"gameServerLoopbackHttp\" (from ZELMAR_GAME_SERVER_LOOPBACK_HTTP) is false")},
        // The settings file's own address: the one every run of this test is given goes.
        {"ZELMAR_SETTINGS=empty-address.json env -u ZELMAR_GAME_SERVER_ADDRESS",
         refusal("empty-address.json", "", "it is not a well-formed absolute URL")},
        {"ZELMAR_SETTINGS=blank-host.json env -u ZELMAR_GAME_SERVER_ADDRESS",
         refusal("blank-host.json", "https:// ", host)},
        {"ZELMAR_SETTINGS=no-address.json env -u ZELMAR_GAME_SERVER_ADDRESS",
         "Setting \"gameServerAddress\" is not set: give an https address in the settings file or in "
         "ZELMAR_GAME_SERVER_ADDRESS"},
        // Taken: nothing listens on port 1 of this machine, so that no request leaves it.
        {"", ""},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://127.0.0.1:1/", ""},
        {"ZELMAR_GAME_SERVER_ADDRESS=https://127.0.0.1:1/api/", ""},
        {"ZELMAR_GAME_SERVER_ADDRESS=http://localhost:1", ""},
        {"ZELMAR_GAME_SERVER_ADDRESS=http://[::1]:1", ""},
    };
    for (const auto& [environment, message] : cases) {
        SCOPED_TRACE(environment);
        const bool refused = !message.empty();
        EXPECT_EQ(program("--headless --frames 1", environment), refused ? 1 : 0) << m_err;
        EXPECT_EQ(m_err, refused ? "dashmoor-companion: " + message + "\n" : "");
        if (refused) {
            EXPECT_EQ(m_out, "") << "nothing ran";
        }
    }
}

TEST_F(CommandLineTest, AWindowWithoutADisplayIsRefusedBeforeTheStartUpWait) {
    // A wait of ten minutes: a refusal that came after it would not come before the time-out.
    const std::string wait = "ZELMAR_CONFIGURE_DELAY_MS=600000 ";
    const std::pair<const char*, const char*> cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "DISPLAY is not set"},
        {"SDL_VIDEODRIVER=dummy", "SDL found only its dummy driver"},
    };
    for (const auto& [environment, reason] : cases) {
        SCOPED_TRACE(environment);
        EXPECT_EQ(run(wait + environment, "timeout 60 '" DASHMOOR_EXECUTABLE "' --frames 1"), 1);
        EXPECT_EQ(m_err,
                  std::string("dashmoor-companion: No display to open a window on: ") + reason +
                      ". Set DISPLAY to a running X server, or run without a window with --headless\n");
    }
}

TEST_F(CommandLineTest, ASuccessfulCaptureSaysWhereItWent) {
    ASSERT_EQ(program("--headless --frames=2 --touches=touches.txt --capture=frame.png"), 0) << m_err;
    EXPECT_EQ(m_err, "Wrote the last frame to frame.png\n");
    EXPECT_TRUE(exists("frame.png"));
}

TEST_F(CommandLineTest, FrameCapturesSayWhereTheyWentInTheOrderGiven) {
    ASSERT_EQ(
        program("--headless --dt 0.02 --capture-at=1:one.png --capture-at 0:zero.png --capture last.png"), 0)
        << m_err;
    EXPECT_EQ(m_err,
              "Wrote frame 1 to one.png\nWrote frame 0 to zero.png\nWrote the last frame to last.png\n");
    EXPECT_TRUE(exists("one.png"));
    EXPECT_TRUE(exists("zero.png"));
}

TEST_F(CommandLineTest, ASoundDeviceThatDoesNotOpenIsSaidOnceByTheProgramAlone) {
    // A device that no machine has, through the sound library of every Linux machine.
    write("alsoft.conf", "[general]\ndrivers = alsa\n[alsa]\ndevice = no-such-device\n");
    const std::string sound =
        "env -u ALSOFT_DRIVERS -u ALSOFT_LOGLEVEL ALSOFT_CONF='" + m_root + "alsoft.conf' ";
    const struct {
        const char* environment;
        bool librariesSpeak;
    } cases[] = {
        {"", false}, {"ALSOFT_LOGLEVEL=1", true}, // asked for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        ASSERT_EQ(program("--headless --frames 2", sound + c.environment), 0) << m_err;
        EXPECT_NE(
            m_out.find("[ERROR] (Audio): No audio device: \"default\" did not open, so the program runs "
                       "silent\n"),
            std::string::npos)
            << m_out;
        EXPECT_EQ(m_err.find("no-such-device") != std::string::npos, c.librariesSpeak) << m_err;
        if (!c.librariesSpeak) {
            EXPECT_EQ(m_err, "");
        }
    }
}

TEST_F(CommandLineTest, AConfigKeyOfTheWrongTypeIsNamedInTheLog) {
    ASSERT_EQ(program("--headless --bundle odd-config"), 0) << m_err;
    EXPECT_NE(m_out.find("[WARNING]: config.lua: \"width\" needs a number, not a string; it is ignored"),
              std::string::npos)
        << m_out;
}

TEST_F(CommandLineTest, RunKeepsTheCallersFolderAndShowsNoBuildWhenNothingIsBuilt) {
    const std::string environment = "ZELMAR_BUILD_DIR='" DASHMOOR_BUILD_DIR "'";
    ASSERT_EQ(
        run(environment, "'" DASHMOOR_SOURCE_DIR "/run' --headless --touches touches.txt --capture shot.png"),
        0)
        << m_err;
    EXPECT_EQ(m_err, "Wrote the last frame to shot.png\n");
    EXPECT_TRUE(exists("shot.png"));
}

TEST_F(CommandLineTest, RunHandsTheGameServerAddressToTheProgramWhoseRefusalNamesItAndItsVariable) {
    const std::string runScript = "ZELMAR_BUILD_DIR='" DASHMOOR_BUILD_DIR "' '" DASHMOOR_SOURCE_DIR "/run' ";
    const std::pair<const char*, const char*> cases[] = {
        {"ftp://example.com", ""},
        {"example.com", ": it is not a well-formed absolute URL"},
        {"http://example.com:80", ""},
        {"https://", ": it names no host"},
        {"", ": it is not a well-formed absolute URL"},
        {"https:// ", ": its host is neither a host name nor an IP address"},
        {"https://exa mple.com", ": its host is neither a host name nor an IP address"},
        {"https://games.example.org:99999", ": its port is not a number from 1 to 65535"},
    };
    for (const auto& [address, why] : cases) {
        SCOPED_TRACE(address);
        // Bounded, should the program take the address and run.
        EXPECT_EQ(run("", runScript + "--headless --frames 1 --game-server '" + address + "'"), 1);
        EXPECT_EQ(m_err, std::string("dashmoor-companion: Setting \"gameServerAddress\" (from "
                                     "ZELMAR_GAME_SERVER_ADDRESS) must be an https address, or an http one "
                                     "on this machine (localhost, 127.x.x.x or [::1]) when "
                                     "\"gameServerLoopbackHttp\" is true, not \"") +
                             address + "\"" + why + "\n");
        EXPECT_EQ(m_out, "") << "nothing ran";
    }
    // An address the program takes: the run goes ahead against it (nothing listens on port 1).
    EXPECT_EQ(run("", runScript + "--headless --frames 1 --game-server http://127.0.0.1:1/"), 0) << m_err;
    EXPECT_EQ(m_err, "");
}

TEST_F(CommandLineTest, TheLastFrameCaptureIsTheLastFrameDrawnWhateverFramesFollowUndrawn) {
    // The main screen comes in frame 1 and draws nothing in the two frames after it.
    ASSERT_EQ(program("--headless --frames 4 --capture-at 1:drawn.png"), 0) << m_err;
    for (const char* frames : {"3", "4"}) {
        SCOPED_TRACE(frames);
        ASSERT_EQ(program(std::string("--headless --frames ") + frames + " --capture last.png"), 0) << m_err;
        EXPECT_EQ(m_err, "Wrote the last frame to last.png\n");
        EXPECT_EQ(read("last.png"), read("drawn.png"));
    }
}

TEST_F(CommandLineTest, EveryFrameIsCapturedAsTheScreenShowsItDrawnOrNot) {
    // The main screen comes in frame 1 and draws nothing in the two frames after it: those show frame 1.
    // The runs compared are later starts (a first start opens the tutorial in frame 4).
    ASSERT_EQ(program("--headless --frames 10"), 0) << m_err;
    constexpr int FRAMES = 11;
    std::string captures;
    for (int frame = 0; frame < FRAMES; ++frame) {
        captures += " --capture-at " + std::to_string(frame) + ":" + std::to_string(frame) + ".png";
    }
    ASSERT_EQ(program("--headless" + captures), 0) << m_err;
    // What the screen shows at a frame is the last frame drawn up to it: a run that ends there writes it.
    for (int frame = 0; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(program("--headless --capture last.png --frames " + std::to_string(frame + 1)), 0) << m_err;
        EXPECT_EQ(read(std::to_string(frame) + ".png"), read("last.png"));
    }
    EXPECT_NE(read("4.png"), read("3.png")) << "the pictures compared differ";
    // Which frames draw nothing: a run script draws only the frames it captures, so its capture of a frame
    // that draws nothing finds no picture and fails the run.
    std::vector<int> undrawn;
    int lastDrawn = -1;
    for (int frame = 0; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        write("probe.script", "frames " + std::to_string(frame) + "\ncapture probe.png\n");
        if (program("--headless --script probe.script") == 0) {
            lastDrawn = frame;
            continue;
        }
        EXPECT_EQ(m_err, "dashmoor-companion: Frame " + std::to_string(frame) +
                             " was not presented, so probe.png was not written\n");
        ASSERT_GE(lastDrawn, 0);
        undrawn.push_back(frame);
        EXPECT_EQ(read(std::to_string(frame) + ".png"), read(std::to_string(lastDrawn) + ".png"))
            << "an undrawn frame shows the last one drawn, frame " << lastDrawn;
    }
    EXPECT_EQ(undrawn, (std::vector<int>{2, 3})) << "the frames that draw nothing";
}

/// A shell command that starts `command` in the background, waits until its log shows the main screen
/// (the log goes out line by line), sends it `signal` and exits with its status. With `alsoGone`, the
/// command that names the process that must end with it, it echoes what became of that process once the
/// command has ended: "stopped", "still running", or "none found" when there was none before the signal.
std::string signalOnceOnTheMainScreen(const std::string& command, const char* signal,
                                      const std::string& alsoGone = "") {
    // The log of an earlier run goes first: the background command truncates it only once it starts.
    return "sh -c 'rm -f log; " + command + " > log 2> errors & pid=$!; i=0; " +
           "until grep -qs \"> MainState\" log || [ $i -ge 1200 ]; do sleep 0.05; i=$((i + 1)); done; " +
           (alsoGone.empty() ? "" : "other=$(" + alsoGone + "); ") + "kill -" + signal + " $pid; " +
           "wait $pid; status=$?; " +
           (alsoGone.empty()
                ? ""
                : "if [ -z \"$other\" ]; then echo none found; elif kill -0 $other 2> /dev/null; "
                  "then echo still running; else echo stopped; fi; ") +
           "exit $status'";
}

TEST_F(CommandLineTest, SigintAndSigtermEndTheRunAsClosingTheWindowDoes) {
    const struct {
        const char* environment;
        const char* arguments;
        const char* signal;
    } cases[] = {
        {"", "--headless", "INT"},
        {"", "--headless", "TERM"},
        // A window's run, leak-checked in a sanitizer build as the others are.
        {"SDL_VIDEODRIVER=offscreen", "", "TERM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + " SIG" + c.signal);
        ASSERT_EQ(std::system(("rm -rf '" + m_root + "data'").c_str()), 0);
        const std::string command = std::string(c.environment) +
                                    " timeout -s KILL 120 \"" DASHMOOR_EXECUTABLE "\" --frames 1000000000 " +
                                    c.arguments;
        EXPECT_EQ(run("", signalOnceOnTheMainScreen(command, c.signal)), 0) << read("errors");
        const std::string log = read("log");
        EXPECT_NE(log.find(std::string("[INFO]: Quitting on SIG") + c.signal + "\n"), std::string::npos)
            << log;
        EXPECT_NE(log.find("[INFO]: < MainState\n"), std::string::npos) << "the screens closed";
        EXPECT_TRUE(exists("data/dashmoor-companion/nimbl_analog.pb"))
            << "the analytics store, written at the end";
    }
}

TEST_F(CommandLineTest, ASignalDuringTheStartUpEndsTheRunWithOneLineAndAFailure) {
    folder("endless");
    folder("endless/data");
    write("endless/config.lua", "renderer = { \"gles2\" }\nwhile true do end\n");
    write("endless/data/rootresources.json", "{\"name\": \"app\"}");
    // Once the program catches both SIGINT and SIGTERM (bits 2 and 15 of its caught mask), a case waits for
    // what shows the program at the step the signal is meant for, never for a guessed time.
    const char* const catching = "m=$(sed -n \"s/^SigCgt:[[:space:]]*//p\" /proc/$pid/status 2>/dev/null); "
                                 "[ -n \"$m\" ] && [ $((0x$m & 0x4002)) -eq 16386 ]";
    // Two seconds of processor time, all threads: the start before the start-up file takes a small part of
    // one, even under the sanitizers, so the program is spinning inside the file.
    const char* const insideEndlessFile =
        "t=$(cut -d\" \" -f14-15 /proc/$pid/stat 2>/dev/null); [ -n \"$t\" ] && "
        "[ $((${t% *} + ${t#* })) -ge $((2 * $(getconf CLK_TCK))) ]";
    const struct {
        const char* environment;
        const char* bundle;
        const char* signal;
        const char* ready; // the shell test that the program has reached the step
        const char* error;
    } cases[] = {
        {"ZELMAR_CONFIGURE_DELAY_MS=0", "endless", "TERM", insideEndlessFile,
         "dashmoor-companion: Stopped by SIGTERM while running config.lua\n"},
        // A signal from the handlers on, before the wait or during it, is taken as the wait's.
        {"ZELMAR_CONFIGURE_DELAY_MS=600000", "odd-config", "INT", "true",
         "dashmoor-companion: Stopped by SIGINT while waiting to read config.lua\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        // The signal goes to the program itself, not to a wrapper that would answer for it.
        const std::string command =
            std::string("timeout -s KILL 60 sh -c '\"" DASHMOOR_EXECUTABLE "\" --headless --bundle ") +
            c.bundle + " & pid=$!; while :; do " + catching + " && " + c.ready +
            " && break; sleep 0.05; done; kill -" + c.signal + " $pid; wait $pid'";
        EXPECT_EQ(run(c.environment, command), 1) << m_err;
        EXPECT_EQ(m_err, c.error);
    }
}

/// Whether this build runs a signal handler only once the thread that took the signal reaches code of its
/// runtime: ThreadSanitizer notes an asynchronous signal and calls the handler when the thread next leaves a
/// call it intercepts, or at once if the thread waits in one it knows to block (poll(), sleep()). A thread
/// held in open() on a FIFO is in neither, so the program's handler never runs while it is held there.
#if defined(__SANITIZE_THREAD__)
constexpr bool HANDLERS_WAIT_FOR_THE_RUNTIME = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool HANDLERS_WAIT_FOR_THE_RUNTIME = true;
#else
constexpr bool HANDLERS_WAIT_FOR_THE_RUNTIME = false;
#endif
#else
constexpr bool HANDLERS_WAIT_FOR_THE_RUNTIME = false;
#endif

TEST_F(CommandLineTest, ASecondSignalEndsAProgramHeldWhereItDoesNotLookForOne) {
    // A bundle file that is a FIFO nobody writes: the start-up waits in open() for a writer, which no check
    // before the run can foresee for every file of the bundle.
    folder("held");
    folder("held/data");
    write("held/config.lua", "renderer = { \"gles2\" }\n");
    ASSERT_EQ(::mkfifo((m_root + "held/data/rootresources.json").c_str(), 0600), 0);
    const struct {
        const char* first;
        const char* second;
        const char* status; // the shell's status of a process that the second signal ended
    } cases[] = {{"TERM", "TERM", "143"}, {"INT", "INT", "130"}, {"INT", "TERM", "143"}};
    // Whether the program has taken every signal sent to it (none pending in /proc/<pid>/status).
    const std::string taken = "grep -qsx \"ShdPnd:[[:space:]]*0*\" /proc/$pid/status";
    const std::string waiting = "grep -qs wait_for_partner /proc/$pid/wchan";
    // Whether it catches both SIGINT and SIGTERM (bits 2 and 15 of its caught mask), neither ignored nor left
    // to their default.
    const std::string catching = "m=$(sed -n \"s/^SigCgt:[[:space:]]*//p\" /proc/$pid/status); "
                                 "[ -n \"$m\" ] && [ $((0x$m & 0x4002)) -eq 16386 ]";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", then " + c.second);
        // The first signal comes once the program waits in the open (its main thread's wait channel), the
        // second a second after the program took the first (so that a slow delivery on a busy machine does
        // not shorten the gap), past the time in which a repeat counts as the same request.
        const std::string secondSignal =
            std::string("sh -c '\"" DASHMOOR_EXECUTABLE
                        "\" --headless --bundle held > log 2> errors & pid=$!; ") +
            "i=0; until " + waiting + " || [ $i -ge 600 ]; do sleep 0.05; i=$((i + 1)); done; kill -" +
            c.first + " $pid; i=0; until " + taken + " || [ $i -ge 200 ]; do sleep 0.05; i=$((i + 1)); " +
            "done; sleep 1; kill -0 $pid 2> /dev/null && echo held; kill -" + c.second + " $pid; ";
        if (HANDLERS_WAIT_FOR_THE_RUNTIME) {
            // Here the kernel hands both signals to the runtime, which keeps them for a handler that cannot
            // run until the open returns: what can be checked is that the program took the second as it
            // took the first, into the handler it installed, and that a second later it is still held in
            // the open, where the test ends it.
            EXPECT_EQ(run("", secondSignal + "sleep 1; " + taken + " && " + catching + " && " + waiting +
                                  " && echo still held; kill -KILL $pid; wait $pid; echo status $?'"),
                      0)
                << m_err;
            EXPECT_EQ(m_out, "held\nstill held\nstatus 137\n") << "the signals are not taken, or not held";
            continue;
        }
        // A program still running 10 s after the second is killed (status 137).
        EXPECT_EQ(run("", secondSignal + "i=0; while kill -0 $pid 2> /dev/null && [ $i -lt 200 ]; do " +
                              "sleep 0.05; i=$((i + 1)); done; kill -KILL $pid 2> /dev/null; wait $pid; " +
                              "echo status $?'"),
                  0)
            << m_err;
        EXPECT_EQ(m_out, std::string("held\nstatus ") + c.status + "\n")
            << "the first signal only notes the request";
    }
}

TEST_F(CommandLineTest, RunEndsWithTheProgramsStatusOnSigtermAndStopsTheLocalGameServer) {
    const std::string script = "ZELMAR_BUILD_DIR=\"" DASHMOOR_BUILD_DIR "\" \"" DASHMOOR_SOURCE_DIR
                               "/run\" --headless --frames 1000000000";
    EXPECT_EQ(run("", signalOnceOnTheMainScreen(script, "TERM", "pgrep -P $pid -f dashmoor-gameserver")), 0)
        << read("errors");
    EXPECT_NE(read("log").find("[INFO]: Quitting on SIGTERM\n"), std::string::npos);
    EXPECT_EQ(m_out, "stopped\n") << "the local game server";
}

} // namespace
