#include "pf/linux/XdgLauncherBackend.h"

#include "io/TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <io/ReadBounds.h>
#include <iterator>
#include <lang/EventQueue.h>
#include <optional>
#include <string>
#include <support/LogCapture.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using io::test::fileExists;
using io::test::readFile;

/// The desktop's folders as the freedesktop.org variables name them.
const char* const XDG_VARIABLES[] = {"XDG_DATA_HOME",   "XDG_DATA_DIRS",       "XDG_CONFIG_HOME",
                                     "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "XDG_MENU_PREFIX"};

/// Puts stand-ins for xdg-open and xdg-mime first on the PATH and points the desktop's folders into the
/// test's own. The xdg-open stand-in writes its process id to "pid", its arguments, one per line, to "args",
/// where its standard output and error lead to "outputs", a line to each of them, sleeps $FAKE_XDG_SLEEP
/// seconds and until the file $FAKE_XDG_UNTIL names is there, and exits with $FAKE_XDG_STATUS, unless it
/// sends itself the signal $FAKE_XDG_SIGNAL names ("KILL") first; the xdg-mime one writes its arguments to
/// "mime-args" and names a handler for every type.
class XdgLauncherBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldPath = std::getenv("PATH");
        for (const char* name : XDG_VARIABLES) {
            const char* value = std::getenv(name);
            m_oldXdg.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        writeScript(
            "xdg-open",
            "echo $$ > " + m_folder / "pid" + "\nprintf '%s\\n' \"$@\" > " + m_folder / "args" +
                "\nout=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                "printf '%s\\n' \"$out\" \"$err\" > " +
                m_folder / "outputs" +
                "\necho 'xdg-open: www-browser: not found' >&2; echo opened\n"
                "sleep \"${FAKE_XDG_SLEEP:-0}\"\n"
                "while [ -n \"$FAKE_XDG_UNTIL\" ] && [ ! -e \"$FAKE_XDG_UNTIL\" ]; do sleep 0.05; done\n"
                "[ -n \"$FAKE_XDG_SIGNAL\" ] && kill -s \"$FAKE_XDG_SIGNAL\" $$\n"
                "exit \"${FAKE_XDG_STATUS:-0}\"\n");
        writeScript("xdg-mime", "printf '%s\\n' \"$@\" > " + m_folder / "mime-args" + "\necho any.desktop\n");
        ::setenv("PATH", (m_folder.path() + ":" + m_oldPath).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        for (const auto& [name, value] : m_oldXdg) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ::unsetenv("FAKE_XDG_STATUS");
        ::unsetenv("FAKE_XDG_SLEEP");
        ::unsetenv("FAKE_XDG_SIGNAL");
        ::unsetenv("FAKE_XDG_UNTIL");
    }

    void writeScript(const std::string& name, const std::string& body) {
        io::test::writeFile(m_folder / name, "#!/bin/sh\n" + body);
        ::chmod((m_folder / name).c_str(), 0700);
    }

    /// Writes `text` to `path` below the test's folder, making the folders on the way.
    void writeDesktopFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(m_folder / path).parent_path());
        io::test::writeFile(m_folder / path, text);
    }

    io::test::TemporaryFolder m_folder;
    std::string m_oldPath;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_oldXdg;
    pf::detail::XdgLauncherBackend m_backend;
};

TEST_F(XdgLauncherBackendTest, TheUrlIsOneArgumentThatNoShellInterprets) {
    const std::string url = "https://example.org/?a=1;touch " + m_folder / "pwned" + "&b=$(id)`id` x";
    EXPECT_TRUE(m_backend.open(url));
    EXPECT_EQ(readFile(m_folder / "args"), url + "\n");
    EXPECT_FALSE(fileExists(m_folder / "pwned"));
}

TEST_F(XdgLauncherBackendTest, WhatXdgOpenWritesStaysOffTheProgramsOutput) {
    EXPECT_TRUE(m_backend.open("https://example.org/"));
    EXPECT_EQ(readFile(m_folder / "outputs"), "/dev/null\n/dev/null\n");
}

TEST_F(XdgLauncherBackendTest, AFailingXdgOpenIsReportedAsNotOpenedAndNoProgramToOpenLinksIsSaidOnce) {
    const struct {
        const char* name;
        const char* status; // of the stand-in; null: none on the PATH
        const char* signal; // that ends the stand-in, by name; null: none
        std::vector<std::string> log;
    } cases[] = {
        // The URL may be at fault: each open says so.
        {"status 4",
         "4",
         nullptr,
         {"xdg-open could not open the URL (exit code 4)", "xdg-open could not open the URL (exit code 4)",
          "xdg-open could not open the URL (exit code 4)"}},
        {"killed",
         "0",
         "KILL",
         {"xdg-open could not open the URL (signal 9, SIGKILL)",
          "xdg-open could not open the URL (signal 9, SIGKILL)",
          "xdg-open could not open the URL (signal 9, SIGKILL)"}},
        {"no browser", "3", nullptr, {"No program opens links: xdg-open found no browser"}},
        {"no xdg-open", nullptr, nullptr, {"No program opens links: xdg-open is not installed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::detail::XdgLauncherBackend backend;
        if (c.signal) {
            ::setenv("FAKE_XDG_SIGNAL", c.signal, 1);
        } else {
            ::unsetenv("FAKE_XDG_SIGNAL");
        }
        if (c.status) {
            ::setenv("FAKE_XDG_STATUS", c.status, 1);
        } else {
            ::setenv("PATH", (m_folder / "empty").c_str(), 1);
        }
        support::LogCapture log;
        for (int press = 0; press < 3; ++press) {
            EXPECT_FALSE(backend.open("https://example.org/"));
        }
        std::vector<std::string> messages;
        for (const auto& record : log.records) {
            EXPECT_EQ(record.priority, lang::log::PRIORITY_WARNING) << record.message;
            messages.push_back(record.message);
        }
        EXPECT_EQ(messages, c.log);
    }
}

TEST_F(XdgLauncherBackendTest, AnXdgOpenThatKeepsRunningHasAcceptedTheUrlAndLeavesNoThreadWaitingOnIt) {
    const auto threads = [] {
        const std::filesystem::directory_iterator tasks("/proc/self/task");
        return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
    };
    const auto before = threads();
    ::setenv("FAKE_XDG_SLEEP", "3", 1);
    EXPECT_TRUE(m_backend.open("https://example.org/"));
    EXPECT_EQ(threads(), before) << "the process left running is reaped later, not by a thread of its own";
}

TEST_F(XdgLauncherBackendTest, AnXdgOpenThatFailsAfterTheWaitIsReportedSoonAfterItEndsWithoutAnotherOpen) {
    const struct {
        const char* name;
        const char* status; // of the stand-in
        const char* signal; // that ends the stand-in, by name; null: none
        std::vector<std::string> log;
    } cases[] = {
        {"no browser", "3", nullptr, {"No program opens links: xdg-open found no browser"}},
        {"status 4", "4", nullptr, {"xdg-open could not open the URL (exit code 4)"}},
        {"killed", "0", "KILL", {"xdg-open could not open the URL (signal 9, SIGKILL)"}},
        {"opened", "0", nullptr, {}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Still running when open has waited its two seconds, however loaded the machine: it ends once
        // told to.
        const std::string release = m_folder / ("release" + std::to_string(++number));
        ::setenv("FAKE_XDG_UNTIL", release.c_str(), 1);
        ::setenv("FAKE_XDG_STATUS", c.status, 1);
        if (c.signal) {
            ::setenv("FAKE_XDG_SIGNAL", c.signal, 1);
        } else {
            ::unsetenv("FAKE_XDG_SIGNAL");
        }
        ::unlink((m_folder / "pid").c_str());
        pf::detail::XdgLauncherBackend backend;
        support::LogCapture log;
        EXPECT_TRUE(backend.open("https://example.org/"));
        EXPECT_TRUE(log.records.empty());
        io::test::writeFile(release, "");

        // Only the frame loop runs: the stand-in is reaped (a process that has ended but is not reaped
        // still takes signals) and its end told without another open.
        const auto reaped = [this] {
            const std::string pid = fileExists(m_folder / "pid") ? readFile(m_folder / "pid") : "";
            return !pid.empty() && pid.back() == '\n' && ::kill(std::stoi(pid), 0) != 0 && errno == ESRCH;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reaped() && std::chrono::steady_clock::now() < deadline) {
            lang::event::process(0.05f);
            ::usleep(50 * 1000);
        }
        EXPECT_TRUE(reaped());
        std::vector<std::string> messages;
        for (const auto& record : log.records) {
            EXPECT_EQ(record.priority, lang::log::PRIORITY_WARNING) << record.message;
            messages.push_back(record.message);
        }
        EXPECT_EQ(messages, c.log);
    }
}

TEST_F(XdgLauncherBackendTest, CanOpenReadsTheDesktopsHandlerFilesWithoutStartingAProgram) {
    ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (m_folder / "none:" + m_folder / "system").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (m_folder / "etc").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "Kart:Other", 1);
    ::unsetenv("XDG_MENU_PREFIX");
    writeDesktopFile("data/applications/one.desktop",
                     "[Desktop Entry]\nName=One\nMimeType=text/plain;x-scheme-handler/kartone;\n");
    writeDesktopFile("system/applications/games/two.desktop",
                     "[Desktop Entry]\nMimeType = x-scheme-handler/KartTwo\n");
    writeDesktopFile(
        "system/applications/three.desktop",
        "[Desktop Entry]\nName=Three\n[Desktop Action play]\nMimeType=x-scheme-handler/kartaction;\n");
    writeDesktopFile("config/mimeapps.list",
                     "[Added Associations]\nx-scheme-handler/kartadded=three.desktop;\n"
                     "[Default Applications]\n"
                     "x-scheme-handler/kartthree=missing.desktop;three.desktop;\n"
                     "x-scheme-handler/kartgone=missing.desktop;\n");
    writeDesktopFile("etc/kart-mimeapps.list",
                     "[Default Applications]\nx-scheme-handler/kartdesk=games-two.desktop\n");
    writeDesktopFile("system/applications/mimeinfo.cache",
                     "[MIME Cache]\nx-scheme-handler/kartcache=four.desktop;\nx-scheme-handler/kartempty=\n");
    struct Case {
        const char* url;
        bool handled;
    };
    const Case cases[] = {
        {"kartone://open", true},     // a desktop file's types
        {"KARTONE://open", true},     // in any case
        {"karttwo://open", true},     // in a subfolder
        {"kartaction://open", false}, // of an action, not the program
        {"kartthree://open", true},   // a default whose program is there
        {"kartgone://open", false},   // a default whose program is not
        {"kartadded://open", false},  // an association that is no default
        {"kartdesk://open", true},    // a default of the current desktop
        {"kartcache://open", true},   // the installed programs' cache
        {"kartempty://open", false},  // a cache entry naming no program
        {"dashmoor://open", false},   {"https://example.org/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_backend.canOpen(c.url), c.handled) << c.url;
    EXPECT_FALSE(fileExists(m_folder / "mime-args"));
    EXPECT_FALSE(fileExists(m_folder / "args"));

    // A program installed or a default dropped counts from the next question on. The files read so far are
    // dated an hour back first, so that a change gets another time however coarse the file system's clock.
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path()))
        std::filesystem::last_write_time(entry.path(), hourAgo);
    writeDesktopFile("data/applications/five.desktop",
                     "[Desktop Entry]\nMimeType=x-scheme-handler/kartfive;\n");
    EXPECT_TRUE(m_backend.canOpen("kartfive://open"));
    writeDesktopFile("config/mimeapps.list", "[Default Applications]\n");
    EXPECT_FALSE(m_backend.canOpen("kartthree://open"));
    EXPECT_TRUE(m_backend.canOpen("kartone://open"));
}

TEST_F(XdgLauncherBackendTest, AHandlerFileThatIsNoRegularFileWithinItsBoundIsSkippedNamed) {
    enum Make { FIFO, LINK_TO_ZERO, LINK_TO_NOWHERE, ABOVE_BOUND };
    struct Case {
        const char* name;
        std::string file; ///< below the case's folder
        Make make;
        std::string text; ///< at the start of a file above the bound: what it would declare
        std::string line; ///< the WARNING, its path after "Skipping the "
        std::string why;
    };
    const std::string notRegular = "it is not a regular file";
    const std::string large = "it is larger than " + std::to_string(io::bounds::DESKTOP_ENTRY) +
                              " bytes, the most read of such a file";
    const std::string entry = "[Desktop Entry]\nMimeType=x-scheme-handler/kartbad;\n";
    const std::string cache = "[MIME Cache]\nx-scheme-handler/kartbad=good.desktop;\n";
    const Case cases[] = {
        {"FIFO entry", "data/applications/bad.desktop", FIFO, "", "desktop entry", notRegular},
        {"entry linked to /dev/zero", "system/applications/bad.desktop", LINK_TO_ZERO, "", "desktop entry",
         notRegular},
        {"entry linked to nothing", "data/applications/bad.desktop", LINK_TO_NOWHERE, "", "desktop entry",
         "errno 2 (No such file or directory)"},
        {"entry above the bound", "system/applications/bad.desktop", ABOVE_BOUND, entry, "desktop entry",
         large},
        {"FIFO mimeapps.list", "config/mimeapps.list", FIFO, "", "MIME list", notRegular},
        {"mimeapps.list linked to /dev/zero", "data/applications/mimeapps.list", LINK_TO_ZERO, "",
         "MIME list", notRegular},
        {"mimeapps.list above the bound", "config/mimeapps.list", ABOVE_BOUND,
         "[Default Applications]\nx-scheme-handler/kartbad=good.desktop;\n", "MIME list", large},
        {"FIFO defaults.list", "system/applications/defaults.list", FIFO, "", "MIME list", notRegular},
        {"mimeinfo.cache linked to /dev/zero", "data/applications/mimeinfo.cache", LINK_TO_ZERO, "",
         "MIME list", notRegular},
        {"mimeinfo.cache above the bound", "system/applications/mimeinfo.cache", ABOVE_BOUND, cache,
         "MIME list", large},
    };
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("XDG_MENU_PREFIX");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = "case" + std::to_string(++number) + "/";
        ::setenv("XDG_DATA_HOME", (m_folder / root + "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (m_folder / root + "system").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder / root + "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_folder / root + "etc").c_str(), 1);
        // The other files are read all the same; a program whose entry is skipped is not installed.
        writeDesktopFile(root + "data/applications/good.desktop",
                         "[Desktop Entry]\nMimeType=x-scheme-handler/kartgood;\n");
        writeDesktopFile(root + "etc/mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/kartnamed=bad.desktop;\n");
        const std::string path = m_folder / root + c.file;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        switch (c.make) {
        case FIFO:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case LINK_TO_ZERO:
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
        case LINK_TO_NOWHERE:
            ASSERT_EQ(::symlink((m_folder / root + "nowhere").c_str(), path.c_str()), 0);
            break;
        case ABOVE_BOUND:
            io::test::writeFile(path, c.text);
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(io::bounds::DESKTOP_ENTRY + 1)), 0);
            break;
        }
        // Were a read to wait for a writer of the FIFO, it would be let go after a while, and fail.
        const io::test::FifoWriterLater writer(path);
        support::LogCapture log;
        pf::detail::XdgLauncherBackend backend;
        EXPECT_TRUE(backend.canOpen("kartgood://open"));
        EXPECT_FALSE(backend.canOpen("kartbad://open"));
        EXPECT_FALSE(backend.canOpen("kartnamed://open"));
        std::vector<std::string> messages;
        for (const auto& record : log.records) {
            EXPECT_EQ(record.priority, lang::log::PRIORITY_WARNING) << record.message;
            messages.push_back(record.message);
        }
        EXPECT_EQ(messages, std::vector<std::string>{"Skipping the " + c.line + " " + path + ": " + c.why});
    }
}

} // namespace
