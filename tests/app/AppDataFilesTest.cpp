// The program's five data files, each in every state a user's folder can hold it in, through the real
// program against the local game server: what is no file of the program's goes aside whole, what cannot be
// read stays as it is, each with one line; the user's settings file, which the program never writes, stays
// as it is whatever is wrong with it; and what read of a file set aside is in the folder before the run goes
// on.

#include "app/gameserver/GameServerProgram.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <io/TestFiles.h>
#include <iostream>
#include <signal.h>
#include <string>
#include <support/OpenWatch.h>
#include <support/RefusingAddress.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using io::test::typeOf;

/// A data file of the program's, with the most the program reads of it.
struct DataFile {
    const char* name;
    std::size_t bound;
};

const DataFile DATA_FILES[] = {
    {"save.json", io::bounds::SAVE_FILE},
    {"zelmar.registry", io::bounds::REGISTRY},
    {"usersettings.json", io::bounds::APP_DATA_JSON},
    {"localnotifications.json", io::bounds::APP_DATA_JSON},
    {"nimbl_analog.pb", io::bounds::ANALYTICS_STORE},
};

/// What becomes of a data file.
enum class Outcome {
    SET_ASIDE, ///< a file of the program's own, moved aside
    KEPT,      ///< a file of the program's own, kept as it is and not written in the run
    LEFT,      ///< the user's own file, left as it is and not used
};

/// The file the user writes and the program never does.
const std::string USER_SETTINGS = "usersettings.json";

class AppDataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = m_serverProgram.address();
        ASSERT_EQ(m_server.rfind("http://127.0.0.1:", 0), 0u) << m_server;
    }

    std::string appdata(const std::string& name = "") const {
        return m_root + "data/dashmoor-companion/" + name;
    }

    /// A fresh application-data folder.
    void freshFolders() {
        io::test::removeFolder(m_root + "data");
        io::test::removeFolder(m_root + "cache");
        for (const std::string& folder : {m_root + "data", appdata(), m_root + "cache"}) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        }
    }

    /// The shell command that runs the program headless with `arguments` against the game server at
    /// `server`, its output in "stdout" and "stderr". When `boundByModes`, the program may not read past a
    /// file's mode either: root reads every file, so root's program runs without the capabilities that let
    /// it (a user's program has none of them).
    std::string programCommand(const std::string& server, const std::string& arguments,
                               bool boundByModes = false) const {
        const std::string boundBy = boundByModes && ::geteuid() == 0
                                        ? std::string("setpriv --inh-caps=-dac_override,-dac_read_search "
                                                      "--bounding-set=-dac_override,-dac_read_search ")
                                        : std::string();
        return "cd '" + m_root + "' && HOME='" + m_root + "' XDG_DATA_HOME='" + m_root +
               "data' XDG_CACHE_HOME='" + m_root +
               "cache' ZELMAR_CONFIGURE_DELAY_MS=0 ZELMAR_BUNDLE='" DASHMOOR_BUNDLE_DIR
               "' ZELMAR_SETTINGS='" DASHMOOR_SOURCE_DIR
               "/settings/development.json' ZELMAR_CLOUD_ADDRESS='" +
               m_cloud.url() + "' ZELMAR_GAME_SERVER_ADDRESS='" + server + "' exec " + boundBy +
               "'" DASHMOOR_EXECUTABLE "' --headless " + arguments + " > '" + m_root + "stdout' 2> '" +
               m_root + "stderr'";
    }

    /// Runs the program headless for 120 frames against the game server at `server` (the demo's by
    /// default); returns its exit status and keeps what it printed.
    int runProgram(bool boundByModes, const std::string& server = "") {
        const std::string command =
            "timeout -s KILL 120 sh -c \"" +
            programCommand(server.empty() ? m_server : server, "--frames 120", boundByModes) + "\"";
        const int status = std::system(command.c_str());
        readOutput();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void readOutput() {
        m_out = io::test::readFile(m_root + "stdout");
        m_err = io::test::readFile(m_root + "stderr");
    }

    /// Starts the program headless with no end of its own against the game server at `server`.
    /// @return its process id, or -1.
    pid_t startProgram(const std::string& server) const {
        const std::string command = programCommand(server, "");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        return pid;
    }

    /// Waits up to `seconds` for the started program to print each of `texts`; false when it did not.
    bool waitForOutput(const std::vector<std::string>& texts, int seconds = 300) {
        for (int attempt = 0; attempt < seconds * 100; ++attempt) {
            readOutput();
            if (std::all_of(texts.begin(), texts.end(), [this](const std::string& text) {
                    return m_out.find(text) != std::string::npos;
                })) {
                return true;
            }
            ::usleep(10000);
        }
        return false;
    }

    /// Ends the program `pid` with one SIGTERM; its exit status, or -1 when it did not end normally within
    /// a minute (it is killed then).
    int terminate(pid_t pid) {
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int attempt = 0; attempt < 6000; ++attempt) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                readOutput();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        readOutput();
        return -1;
    }

    /// The lines of standard output that hold `text`.
    std::vector<std::string> linesWith(const std::string& text) const {
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < m_out.size();) {
            const std::size_t end = std::min(m_out.find('\n', start), m_out.size());
            const std::string line = m_out.substr(start, end - start);
            if (line.find(text) != std::string::npos) {
                lines.push_back(line);
            }
            start = end + 1;
        }
        return lines;
    }

    /// The names in the application-data folder that set `name` aside.
    std::vector<std::string> setAside(const std::string& name) const {
        std::vector<std::string> names;
        if (DIR* folder = ::opendir(appdata().c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string found = entry->d_name;
                if (found.rfind(name + ".", 0) == 0 && found.size() > 11 &&
                    found.compare(found.size() - 11, 11, ".unreadable") == 0) {
                    names.push_back(found);
                }
            }
            ::closedir(folder);
        }
        return names;
    }

    io::test::TemporaryFolder m_folder;
    const std::string m_root = m_folder.path() + "/";
    support::RefusingAddress m_cloud;
    /// The local game server with the demo scenario, whose launch ahead has the program schedule a
    /// notification, as ./run starts it.
    apptest::GameServerProgram m_serverProgram{{"--settings",
                                                DASHMOOR_SOURCE_DIR "/settings/development.json",
                                                DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json"},
                                               m_root + "server-output"};
    std::string m_server;
    std::string m_out;
    std::string m_err;
};

TEST_F(AppDataFilesTest, EachDataFileIsSetAsideWholeOrKeptAndTheUsersLeftAsItIsWithOneLine) {
    // Its size says 4096 bytes; it holds a few: a read of it stops short.
    const std::string shortFile = "/sys/kernel/uevent_seqnum";
    struct Case {
        const char* kind;
        std::function<void(const std::string& path, std::size_t bound)> make;
        Outcome outcome;    ///< of a file of the program's own; the user's is LEFT in every case
        std::string reason; ///< how the line goes on after "since "
    };
    // Device nodes of the test's own where this user may make them; elsewhere links to the system's
    // /dev/zero, which the program sees through as it sees a node, stand in for them.
    freshFolders();
    const bool deviceNodes = support::makeDeviceNode(appdata("probe"));
    const int nodeError = errno;
    ::unlink(appdata("probe").c_str());
    if (!deviceNodes) {
        std::cout << "[   NOTE   ] AppDataFilesTest: the row \"not a regular file\" puts links to /dev/zero "
                     "in place of device nodes, which this user may not make ("
                  << std::strerror(nodeError) << ")\n";
    }
    std::vector<Case> cases = {
        // A folder where the registry and the schedule belong, a FIFO where the save file does, and device
        // nodes in the other places: one run for all three kinds.
        {"not a regular file",
         [deviceNodes](const std::string& path, std::size_t) {
             const std::string name = path.substr(path.rfind('/') + 1);
             if (name == "zelmar.registry" || name == "localnotifications.json") {
                 ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                 io::test::writeFile(path + "/inside", "kept");
             } else if (name == "save.json") {
                 ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
             } else if (deviceNodes) {
                 ASSERT_TRUE(support::makeDeviceNode(path));
             } else {
                 ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
             }
         },
         Outcome::SET_ASIDE, "it is not a regular file"},
        {"above its bound",
         [](const std::string& path, std::size_t bound) {
             io::test::writeFile(path, "");
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bound + 1)), 0);
         },
         Outcome::SET_ASIDE, "it is larger than "},
        {"not the program's",
         [](const std::string& path, std::size_t) { io::test::writeFile(path, "{not the program's"); },
         Outcome::SET_ASIDE, ""},
        {"a read that stops short",
         [&shortFile](const std::string& path, std::size_t) {
             ASSERT_EQ(::symlink(shortFile.c_str(), path.c_str()), 0);
         },
         Outcome::KEPT, "the read stopped after "},
    };
    // As after one run under sudo: files at mode 000 that the program may not read.
    cases.push_back({"no permission",
                     [](const std::string& path, std::size_t) {
                         io::test::writeFile(path, "{}");
                         ASSERT_EQ(::chmod(path.c_str(), 0), 0);
                     },
                     Outcome::KEPT, "errno 13 (Permission denied)"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        freshFolders();
        std::vector<std::string> before;
        for (const DataFile& file : DATA_FILES) {
            c.make(appdata(file.name), file.bound);
            before.push_back(typeOf(appdata(file.name)));
        }
        ASSERT_EQ(runProgram(std::string(c.kind) == "no permission"), 0) << m_err;
        EXPECT_EQ(m_err, "");
        // The files the test made at mode 000 are its own: it reads them back as their owner.
        for (const DataFile& file : DATA_FILES) {
            if (std::string(c.kind) == "no permission") {
                ::chmod(appdata(file.name).c_str(), 0600);
            }
        }
        for (std::size_t i = 0; i < std::size(DATA_FILES); ++i) {
            const std::string name = DATA_FILES[i].name;
            SCOPED_TRACE(name);
            const std::string path = appdata(name);
            const std::vector<std::string> movedLines = linesWith(path + " moved aside to ");
            const std::vector<std::string> keptLines =
                linesWith(path + " is kept as it is, and nothing is saved to it in this run, since ");
            const std::vector<std::string> leftLines = linesWith(path + " is left as it is");
            const std::vector<std::string> aside = setAside(name);
            const Outcome outcome = name == USER_SETTINGS ? Outcome::LEFT : c.outcome;
            EXPECT_EQ(movedLines.size(), outcome == Outcome::SET_ASIDE ? 1u : 0u) << m_out;
            EXPECT_EQ(keptLines.size(), outcome == Outcome::KEPT ? 1u : 0u) << m_out;
            EXPECT_EQ(leftLines.size(), outcome == Outcome::LEFT ? 1u : 0u) << m_out;
            if (outcome == Outcome::SET_ASIDE) {
                ASSERT_EQ(movedLines.size(), 1u);
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_NE(
                    movedLines[0].find(path + " moved aside to " + appdata(aside[0]) + ", since " + c.reason),
                    std::string::npos)
                    << movedLines[0];
                EXPECT_EQ(typeOf(appdata(aside[0])), before[i]) << "moved whole";
                // In its place, nothing or a fresh file of this run.
                const std::string now = typeOf(path);
                EXPECT_TRUE(now == "none" || now == "file") << now;
                continue;
            }
            if (outcome == Outcome::KEPT) {
                ASSERT_EQ(keptLines.size(), 1u);
                EXPECT_NE(keptLines[0].find(", since " + c.reason), std::string::npos) << keptLines[0];
            } else {
                ASSERT_EQ(leftLines.size(), 1u);
                const std::string why = c.reason.empty() ? "it is not JSON: " : c.reason;
                EXPECT_NE(leftLines[0].find(path + " is left as it is and not used, since " + why),
                          std::string::npos)
                    << leftLines[0];
            }
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(typeOf(path), before[i]) << "kept as it was";
            EXPECT_FALSE(io::test::fileExists(path + ".tmp"));
        }
        if (std::string(c.kind) == "not a regular file") {
            // The registry went aside, and the installation's identity lives in the fresh one.
            EXPECT_EQ(typeOf(appdata("zelmar.registry")), "file");
        }
        if (std::string(c.kind) == "no permission") {
            for (const DataFile& file : DATA_FILES) {
                EXPECT_EQ(io::test::readFile(appdata(file.name)), "{}") << file.name << ": not written over";
            }
        }
        if (std::string(c.kind) == "not the program's") {
            EXPECT_EQ(io::test::readFile(appdata(USER_SETTINGS)), "{not the program's") << "never written";
        }
    }
}

/// The player's progress, with the level edited by hand into a word.
const std::string EDITED_PROGRESS =
    R"({"lastDisplayedResultRaceID":-1,"level":"five","scannedCars":["1.AmberArrow","2.BoltBuggy"],)"
    R"("score":4321,"timeForRelease":0,"tutoriaDisplayed":true})";

TEST_F(AppDataFilesTest, AProgressOfWhichOneMemberDoesNotReadOutlivesARunWithoutTheGameServer) {
    freshFolders();
    io::test::writeFile(appdata("save.json"), EDITED_PROGRESS);
    // No game server answers: the run saves nothing of its own. It ends as a user ends it, by one SIGTERM,
    // once it has asked the game server and gone on to its first screen.
    const support::RefusingAddress noServer;
    const pid_t program = startProgram(noServer.url());
    ASSERT_GT(program, 0);
    const bool wentOn = waitForOutput({"REQUEST_GETSTATE failed", "> SplashState"});
    ASSERT_EQ(terminate(program), 0) << m_err;
    ASSERT_TRUE(wentOn) << m_out;
    const std::vector<std::string> aside = setAside("save.json");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(io::test::readFile(appdata(aside[0])), EDITED_PROGRESS) << "the edited bytes kept beside it";
    EXPECT_EQ(linesWith(appdata("save.json") + " moved aside to " + appdata(aside[0]) +
                        ", since these members did not read: \"level\"; a fresh file takes its place")
                  .size(),
              1u)
        << m_out;

    // The next start reads what read, whole: the level alone starts anew.
    ASSERT_EQ(runProgram(false, noServer.url()), 0) << m_err;
    const std::string loaded =
        R"([INFO]: Loading... {\"lastDisplayedResultRaceID\":-1,\"level\":0,\"scannedCars\":[\"1.AmberArrow\",)"
        R"(\"2.BoltBuggy\"],\"score\":4321,\"timeForRelease\":0,\"tutoriaDisplayed\":true})";
    EXPECT_EQ(linesWith("Loading... "), std::vector<std::string>{loaded}) << m_out;
    EXPECT_EQ(linesWith(appdata("save.json")), std::vector<std::string>{}) << "no line of the save file";
    EXPECT_EQ(setAside("save.json"), aside);
}

TEST_F(AppDataFilesTest, AProgressWhoseFreshFileCannotBeWrittenKeepsOneCopyHoweverOftenItStarts) {
    freshFolders();
    io::test::writeFile(appdata("save.json"), EDITED_PROGRESS);
    // Where the fresh file is written first, a folder stands, start after start.
    ASSERT_EQ(::mkdir(appdata("save.json.tmp").c_str(), 0700), 0);
    const support::RefusingAddress noServer;
    std::vector<std::string> aside;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_EQ(runProgram(false, noServer.url()), 0) << m_err;
        EXPECT_EQ(io::test::readFile(appdata("save.json")), EDITED_PROGRESS) << "it stays in its place";
        const std::vector<std::string> now = setAside("save.json");
        ASSERT_EQ(now.size(), 1u) << "one copy, whatever the number of starts";
        if (aside.empty()) {
            aside = now;
        }
        EXPECT_EQ(now, aside);
        EXPECT_EQ(linesWith(appdata("save.json") + " stays in its place beside its copy " +
                            appdata(aside[0]) +
                            ", although these members did not read: \"level\", since no fresh file could be "
                            "written: ")
                      .size(),
                  1u)
            << m_out;
        EXPECT_EQ(linesWith(" moved aside to "), std::vector<std::string>{}) << "nothing took its place";
    }
    EXPECT_EQ(io::test::readFile(appdata(aside[0])), EDITED_PROGRESS);

    // Once the fresh file can be written, it takes the file's place beside the same copy.
    ASSERT_EQ(::rmdir(appdata("save.json.tmp").c_str()), 0);
    ASSERT_EQ(runProgram(false, noServer.url()), 0) << m_err;
    EXPECT_EQ(linesWith(appdata("save.json") + " moved aside to " + appdata(aside[0]) +
                        ", since these members did not read: \"level\"; a fresh file takes its place")
                  .size(),
              1u)
        << m_out;
    EXPECT_EQ(setAside("save.json"), aside);
    EXPECT_EQ(io::test::readFile(appdata(aside[0])), EDITED_PROGRESS);
    EXPECT_NE(io::test::readFile(appdata("save.json")).find(R"("level":0,)"), std::string::npos);
}

TEST_F(AppDataFilesTest, AScheduleSetAsideIsReplacedInARunThatSchedulesNothing) {
    // The user turned notifications off: the run schedules nothing, and only cancels.
    freshFolders();
    const std::string settings = R"({"notifications": false})";
    io::test::writeFile(appdata(USER_SETTINGS), settings);
    io::test::writeFile(appdata("localnotifications.json"), "{not the program's");
    ASSERT_EQ(runProgram(false), 0) << m_err;
    EXPECT_EQ(linesWith(appdata("localnotifications.json") + " moved aside to ").size(), 1u) << m_out;
    EXPECT_EQ(setAside("localnotifications.json").size(), 1u);
    EXPECT_EQ(io::test::readFile(appdata("localnotifications.json")), R"({"notifications":[]})");
    EXPECT_EQ(io::test::readFile(appdata(USER_SETTINGS)), settings);
    EXPECT_EQ(linesWith(appdata(USER_SETTINGS)), std::vector<std::string>{});
}

} // namespace
