#include "pf/linux/XdgLauncherBackend.h"

#include "io/TestFiles.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <support/LogCapture.h>
#include <sys/stat.h>
#include <thread>

namespace {

using io::test::fileExists;
using io::test::readFile;

/// Puts stand-ins for xdg-open and xdg-mime first on the PATH. The xdg-open stand-in writes its arguments,
/// one per line, to "args" and exits with $FAKE_XDG_STATUS; the xdg-mime one names a handler for https only
/// and exits with $FAKE_MIME_STATUS. With $FAKE_MIME_HANG set, xdg-mime first writes its process id to
/// "mime-pid", starts a child that writes its own to "child-pid", and once that is written waits five seconds
/// for the child.
class XdgLauncherBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldPath = std::getenv("PATH");
        writeScript("xdg-open", "printf '%s\\n' \"$@\" > " + m_folder / "args" +
                                    "\n"
                                    "sleep \"${FAKE_XDG_SLEEP:-0}\"\n"
                                    "exit \"${FAKE_XDG_STATUS:-0}\"\n");
        writeScript("xdg-mime", "printf '%s\\n' \"$@\" > " + m_folder / "mime-args" +
                                    "\n"
                                    "if [ -n \"$FAKE_MIME_HANG\" ]; then\n"
                                    "  echo $$ > " +
                                    m_folder / "mime-pid" +
                                    "\n"
                                    "  sh -c 'echo $$ > " +
                                    m_folder / "child-pid" +
                                    "; exec sleep 5' &\n"
                                    "  until [ -s " +
                                    m_folder / "child-pid" +
                                    " ]; do sleep 0.01; done\n"
                                    "  wait\n"
                                    "fi\n"
                                    "[ \"$3\" = x-scheme-handler/https ] && echo firefox.desktop\n"
                                    "exit \"${FAKE_MIME_STATUS:-0}\"\n");
        ::setenv("PATH", (m_folder.path() + ":" + m_oldPath).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        ::unsetenv("FAKE_XDG_STATUS");
        ::unsetenv("FAKE_XDG_SLEEP");
        ::unsetenv("FAKE_MIME_STATUS");
        ::unsetenv("FAKE_MIME_HANG");
    }

    void writeScript(const std::string& name, const std::string& body) {
        io::test::writeFile(m_folder / name, "#!/bin/sh\n" + body);
        ::chmod((m_folder / name).c_str(), 0700);
    }

    io::test::TemporaryFolder m_folder;
    std::string m_oldPath;
    pf::detail::XdgLauncherBackend m_backend;
};

TEST_F(XdgLauncherBackendTest, TheUrlIsOneArgumentThatNoShellInterprets) {
    const std::string url = "https://example.org/?a=1;touch " + m_folder / "pwned" + "&b=$(id)`id` x";
    EXPECT_TRUE(m_backend.open(url));
    EXPECT_EQ(readFile(m_folder / "args"), url + "\n");
    EXPECT_FALSE(fileExists(m_folder / "pwned"));
}

TEST_F(XdgLauncherBackendTest, AFailingXdgOpenIsReportedAsNotOpened) {
    ::setenv("FAKE_XDG_STATUS", "3", 1);
    support::LogCapture log;
    EXPECT_FALSE(m_backend.open("https://example.org/"));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
}

TEST_F(XdgLauncherBackendTest, AMissingXdgOpenIsReportedAsNotOpened) {
    ::setenv("PATH", (m_folder / "empty").c_str(), 1);
    support::LogCapture log;
    EXPECT_FALSE(m_backend.open("https://example.org/"));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message.rfind("Failed to start xdg-open", 0), 0u) << log.records[0].message;
}

TEST_F(XdgLauncherBackendTest, AnXdgOpenThatKeepsRunningHasAcceptedTheUrl) {
    ::setenv("FAKE_XDG_SLEEP", "3", 1);
    EXPECT_TRUE(m_backend.open("https://example.org/"));
}

TEST_F(XdgLauncherBackendTest, CanOpenAsksXdgMimeForTheHandlerOfTheScheme) {
    EXPECT_TRUE(m_backend.canOpen("HTTPS://example.org/"));
    EXPECT_EQ(readFile(m_folder / "mime-args"), "query\ndefault\nx-scheme-handler/https\n");
    EXPECT_FALSE(m_backend.canOpen("dashmoor://open"));
    EXPECT_FALSE(fileExists(m_folder / "args"));
    // A handler named by an xdg-mime that then fails does not count.
    ::setenv("FAKE_MIME_STATUS", "1", 1);
    EXPECT_FALSE(m_backend.canOpen("https://example.org/"));
}

/// Whether process `pid` is alive: it exists and is no zombie.
bool running(const std::string& pid) {
    const std::string stat = readFile("/proc/" + pid + "/stat");
    const size_t end = stat.rfind(')');
    return stat != "(missing)" && end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' &&
           stat[end + 2] != 'X';
}

TEST_F(XdgLauncherBackendTest, AnXdgMimeThatDoesNotAnswerIsStoppedWithWhatItStarted) {
    ::setenv("FAKE_MIME_HANG", "1", 1);
    support::LogCapture log;
    EXPECT_FALSE(m_backend.canOpen("https://example.org/"));
    for (const char* file : {"mime-pid", "child-pid"}) {
        const std::string pid = readFile(m_folder / file);
        ASSERT_NE(pid, "(missing)") << file;
        // A killed process leaves the run queue a moment after the signal; give it that moment.
        const std::string id = pid.substr(0, pid.find('\n'));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (running(id) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(running(id)) << file;
    }
    for (const lang::log::Event& record : log.records) {
        EXPECT_GT(record.priority, lang::log::PRIORITY_WARNING) << record.message;
    }
}

} // namespace
