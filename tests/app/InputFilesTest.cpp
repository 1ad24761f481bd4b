// The files named on the command lines of the program and of the local game server: what is refused is
// never opened, whatever it is, as the kernel's own record of opens shows.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <io/TestFiles.h>
#include <string>
#include <support/OpenWatch.h>
#include <support/RefusingAddress.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

/// A character device of the test's own at a path, which no other program opens, so that a watch on it sees
/// the opens of the program under test alone: a node standing for /dev/zero where this user may make nodes,
/// else (root of a user namespace too) a link to the terminal end of a pseudo-terminal that it holds open.
class OwnDevice {
public:
    explicit OwnDevice(const std::string& path) { make(path); }
    ~OwnDevice() {
        if (m_terminal >= 0) {
            ::close(m_terminal);
        }
    }
    OwnDevice(const OwnDevice&) = delete;
    OwnDevice& operator=(const OwnDevice&) = delete;

private:
    void make(const std::string& path) {
        if (support::makeDeviceNode(path)) {
            return;
        }
        m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_terminal, 0) << "posix_openpt: errno " << errno;
        ASSERT_EQ(::grantpt(m_terminal), 0);
        ASSERT_EQ(::unlockpt(m_terminal), 0);
        const char* terminal = ::ptsname(m_terminal);
        ASSERT_NE(terminal, nullptr);
        ASSERT_EQ(::symlink(terminal, path.c_str()), 0) << path;
    }

    int m_terminal = -1;
};

class InputFilesTest : public ::testing::Test {
protected:
    /// Runs `command` in the test's folder with the development settings and addresses that refuse; returns
    /// its exit status and keeps standard error.
    int run(const std::string& command) {
        const std::string line =
            "cd '" + m_root + "' && XDG_DATA_HOME='" + m_root + "data' XDG_CACHE_HOME='" + m_root +
            "cache' ZELMAR_CONFIGURE_DELAY_MS=0 ZELMAR_CLOUD_ADDRESS='" + m_cloud.url() +
            "' ZELMAR_GAME_SERVER_ADDRESS='" + m_gameServer.url() + "' timeout -s KILL 300 " + command +
            " > /dev/null 2> '" + m_root + "stderr'";
        const int status = std::system(line.c_str());
        m_err = io::test::readFile(m_root + "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    io::test::TemporaryFolder m_folder;
    const std::string m_root = m_folder.path() + "/";
    support::RefusingAddress m_cloud;
    support::RefusingAddress m_gameServer;
    std::string m_err;
};

TEST_F(InputFilesTest, NeitherProgramOpensAFileItRefuses) {
    const std::string settings = DASHMOOR_SOURCE_DIR "/settings/development.json";
    const std::string scenario = DASHMOOR_SOURCE_DIR "/tools/gameserver/scenarios/demo.json";
    const std::string program = "'" DASHMOOR_EXECUTABLE "' ";
    const std::string gameServer = "'" DASHMOOR_GAMESERVER_EXECUTABLE "' ";

    // What stands where a file is named: each is refused before anything runs.
    std::vector<std::string> refused = {"fifo", "link-to-fifo", "folder", "larger"};
    ASSERT_EQ(::mkfifo((m_root + "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((m_root + "fifo").c_str(), (m_root + "link-to-fifo").c_str()), 0);
    ASSERT_EQ(::mkdir((m_root + "folder").c_str(), 0700), 0);
    io::test::writeFile(m_root + "larger", "");
    ASSERT_EQ(::truncate((m_root + "larger").c_str(), static_cast<off_t>(io::bounds::SCENARIO + 1)), 0);
    const OwnDevice device(m_root + "device");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(::symlink((m_root + "device").c_str(), (m_root + "link-to-device").c_str()), 0);
    refused.insert(refused.end(), {"device", "link-to-device"});

    // Each with <file> where the refused file goes. Every kind goes to each program once; the other files
    // of a program, which take the same path through its opener, get the last kind alone.
    const std::vector<std::string> lastKind(refused.end() - 1, refused.end());
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {program + "--headless --settings <file>", refused},
        {program + "--headless --settings '" + settings + "' --touches <file>", lastKind},
        {program + "--headless --settings '" + settings + "' --script <file>", lastKind},
        {gameServer + "--settings <file> '" + scenario + "'", lastKind},
        {gameServer + "--settings '" + settings + "' <file>", refused},
    };
    for (const auto& [command, kinds] : commands) {
        for (const std::string& name : kinds) {
            const std::string file = "'" + m_root + name + "'";
            std::string line = command;
            line.replace(line.find("<file>"), 6, file);
            SCOPED_TRACE(line);
            support::OpenWatch watch;
            watch.add(m_root + name);
            EXPECT_EQ(run(line), 1) << m_err;
            EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << m_err;
            EXPECT_NE(m_err.find(m_root + name), std::string::npos) << "names it: " << m_err;
            EXPECT_EQ(watch.opened(), std::vector<std::string>{});
        }
    }
}

} // namespace
