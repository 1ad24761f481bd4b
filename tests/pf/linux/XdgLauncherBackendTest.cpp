#include "pf/linux/XdgLauncherBackend.h"

#include "io/TestFiles.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <support/LogCapture.h>
#include <sys/stat.h>

namespace {

using io::test::fileExists;
using io::test::readFile;

/// Puts stand-ins for xdg-open and xdg-mime first on the PATH. The xdg-open stand-in writes its arguments,
/// one per line, to "args" and exits with $FAKE_XDG_STATUS; the xdg-mime one names a handler for https only.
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
                                    "[ \"$3\" = x-scheme-handler/https ] && echo firefox.desktop\n"
                                    "exit 0\n");
        ::setenv("PATH", (m_folder.path() + ":" + m_oldPath).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        ::unsetenv("FAKE_XDG_STATUS");
        ::unsetenv("FAKE_XDG_SLEEP");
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
}

} // namespace
