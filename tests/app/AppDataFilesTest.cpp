// The program's five data files, each in every state a user's folder can hold it in, through the real
// program against the local game server: what is no file of the program's goes aside whole, what cannot be
// read stays as it is, each with one line.

#include "app/gameserver/GameServerProgram.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <io/TestFiles.h>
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
enum class Outcome { SET_ASIDE, KEPT };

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

    /// Runs the program headless for 120 frames against the game server; returns its exit status and keeps
    /// what it printed. When `boundByModes`, the program may not read past a file's mode either: root
    /// reads every file, so root's program runs without the capabilities that let it (a user's program
    /// has none of them).
    int runProgram(bool boundByModes) {
        const std::string becomeAnother =
            boundByModes && ::geteuid() == 0
                ? std::string("setpriv --inh-caps=-dac_override,-dac_read_search "
                              "--bounding-set=-dac_override,-dac_read_search ")
                : std::string();
        const std::string command =
            "cd '" + m_root + "' && HOME='" + m_root + "' XDG_DATA_HOME='" + m_root +
            "data' XDG_CACHE_HOME='" + m_root +
            "cache' ZELMAR_CONFIGURE_DELAY_MS=0 ZELMAR_BUNDLE='" DASHMOOR_BUNDLE_DIR
            "' ZELMAR_SETTINGS='" DASHMOOR_SOURCE_DIR "/settings/development.json' ZELMAR_CLOUD_ADDRESS='" +
            m_cloud.url() + "' ZELMAR_GAME_SERVER_ADDRESS='" + m_server + "' timeout -s KILL 120 " +
            becomeAnother + "'" DASHMOOR_EXECUTABLE "' --headless --frames 120 > '" + m_root +
            "stdout' 2> '" + m_root + "stderr'";
        const int status = std::system(command.c_str());
        m_out = io::test::readFile(m_root + "stdout");
        m_err = io::test::readFile(m_root + "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST_F(AppDataFilesTest, EachDataFileIsSetAsideWholeOrKeptWithOneLine) {
    // Its size says 4096 bytes; it holds a few: a read of it stops short.
    const std::string shortFile = "/sys/kernel/uevent_seqnum";
    struct Case {
        const char* kind;
        std::function<void(const std::string& path, std::size_t bound)> make;
        Outcome outcome;
        std::string reason; ///< how the line goes on after "since "
    };
    // Device nodes need root; a FIFO stands in for them elsewhere.
    const bool devices = ::geteuid() == 0;
    std::vector<Case> cases = {
        // A folder where the registry and the schedule belong, a FIFO where the save file does, and device
        // nodes in the other places: one run for all three kinds.
        {"not a regular file",
         [devices](const std::string& path, std::size_t) {
             const std::string name = path.substr(path.rfind('/') + 1);
             if (name == "zelmar.registry" || name == "localnotifications.json") {
                 ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                 io::test::writeFile(path + "/inside", "kept");
             } else if (devices && name != "save.json") {
                 ASSERT_TRUE(support::makeDeviceNode(path));
             } else {
                 ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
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
        for (std::size_t i = 0; i < std::size(DATA_FILES); ++i) {
            const std::string name = DATA_FILES[i].name;
            SCOPED_TRACE(name);
            const std::string path = appdata(name);
            const std::vector<std::string> movedLines = linesWith(path + " moved aside to ");
            const std::vector<std::string> keptLines =
                linesWith(path + " is kept as it is, and nothing is saved to it in this run, since ");
            const std::vector<std::string> aside = setAside(name);
            if (c.outcome == Outcome::SET_ASIDE) {
                ASSERT_EQ(movedLines.size(), 1u) << m_out;
                EXPECT_EQ(keptLines.size(), 0u) << m_out;
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_NE(
                    movedLines[0].find(path + " moved aside to " + appdata(aside[0]) + ", since " + c.reason),
                    std::string::npos)
                    << movedLines[0];
                EXPECT_EQ(typeOf(appdata(aside[0])), before[i]) << "moved whole";
                // In its place, nothing or a fresh file of this run.
                const std::string now = typeOf(path);
                EXPECT_TRUE(now == "none" || now == "file") << now;
            } else {
                ASSERT_EQ(keptLines.size(), 1u) << m_out;
                EXPECT_EQ(movedLines.size(), 0u) << m_out;
                EXPECT_NE(keptLines[0].find(", since " + c.reason), std::string::npos) << keptLines[0];
                EXPECT_TRUE(aside.empty());
                EXPECT_EQ(typeOf(path), before[i]) << "kept as it was";
                EXPECT_FALSE(io::test::fileExists(path + ".tmp"));
            }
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
    }
}

} // namespace
