/*
 * Checks which URLs and programs pf::Launcher hands to the system, using a recording backend in
 * place of the real one, so that a test run opens nothing. The fixture sets the program list and
 * installs the backend before a test body makes its launcher, and puts both back afterwards. The
 * tests then compare three things: what the launcher answered, which URLs the backend recorded,
 * and what was logged.
 */
#include <gtest/gtest.h>
#include <memory>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <support/LogCapture.h>
#include <util/Settings.h>

namespace {

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::Settings::instance().set("launcherPrograms", "dashmoor,dashmoor-full");
        pf::Launcher::setBackend(m_system);
    }

    // Settings and backend belong to the process and outlive the fixture, so what stayed set here
    // would reach the next test.
    void TearDown() override {
        pf::Launcher::setBackend(nullptr);
        util::Settings::instance().reset();
    }

    std::shared_ptr<pf::RecordingLauncherBackend> m_system = std::make_shared<pf::RecordingLauncherBackend>();
};

TEST_F(LauncherTest, OnlyWebUrlsAndTheOpenUrlsOfKnownProgramsReachTheSystem) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/news?id=1", true},
        {"http://example.org", true},
        {"HTTPS://example.org", true},
        {"dashmoor://open", true},
        {"dashmoor-full://open", true},
        {"file:///etc/passwd", false},
        {"-x", false},
        {"--help", false},
        {"", false},
        {"http://", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"other://open", false},
        {"dashmoor://open/../../etc", false},
        {"dashmoor://opened", false},
        {"://open", false},
    };
    pf::Launcher launcher;
    std::vector<std::string> allowed;
    for (const Case& c : cases) {
        EXPECT_EQ(launcher.openURL(c.url), c.allowed) << c.url;
        if (c.allowed) {
            allowed.push_back(c.url);
        }
    }
    // The record must equal the allowed rows in table order and as written, HTTPS in capitals
    // included. A refused URL that still reached the backend would fail here even though openURL
    // answered false.
    EXPECT_EQ(m_system->openedUrls(), allowed);
}

TEST_F(LauncherTest, ARefusalIsLoggedWithoutTheUrl) {
    support::LogCapture log;
    EXPECT_FALSE(pf::Launcher().openURL("file:///home/user/secret-token"));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(log.records[0].message.find("secret-token"), std::string::npos);
}

TEST_F(LauncherTest, OpenUrlReportsWhetherTheSystemAcceptedIt) {
    m_system->setAccepting(false);
    EXPECT_FALSE(pf::Launcher().openURL("https://example.org/"));
    // The URL is recorded although the answer is false. That tells a refusal by the system from
    // one by the launcher, which would leave the record empty.
    EXPECT_EQ(m_system->openedUrls().size(), 1u);
}

TEST_F(LauncherTest, OpenProgramOpensItsOpenUrl) {
    pf::Launcher launcher;
    EXPECT_TRUE(launcher.openProgram("dashmoor"));
    EXPECT_FALSE(launcher.openProgram("unknown"));
    EXPECT_FALSE(launcher.openProgram("-x"));
    EXPECT_EQ(m_system->openedUrls(), std::vector<std::string>{"dashmoor://open"});
}

TEST_F(LauncherTest, CanOpenProgramOnlyAsksWhetherTheSchemeHasAHandler) {
    // Installed schemes, also ones that are not URL schemes: the launcher must not ask about those.
    for (const char* scheme : {"dashmoor-full", "other", "-x", "a b", "1abc", "", "a/b"}) {
        m_system->addInstalledScheme(scheme);
    }
    struct Case {
        const char* name;
        const char* suffix;
        bool answer;
    };
    const Case cases[] = {
        {"dashmoor", "full", true}, // dashmoor-full://open
        {"dashmoor", "", false},    // dashmoor://open: not installed
        {"other", "", true},        // installed, though not a program the launcher may open
        {"Other.app+x", "", false}, // a well-formed scheme that is not installed
        {"-x", "", false},          {"a", "b", false}, // a-b://open: not installed
        {"a b", "", false},         {"1abc", "", false}, {"", "", false}, {"a/b", "", false},
    };
    support::LogCapture log;
    pf::Launcher launcher;
    for (const Case& c : cases) {
        // A suffix that is not empty is joined to the name with a hyphen: "dashmoor" and "full"
        // ask about dashmoor-full, which is installed, while "a" and "b" ask about a-b, which is
        // not.
        EXPECT_EQ(launcher.canOpenProgram(c.name, c.suffix), c.answer) << c.name << " " << c.suffix;
    }
    EXPECT_TRUE(m_system->openedUrls().empty());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.records.empty()) << log.records.front().message;
}

TEST_F(LauncherTest, TheProgramListIsTakenFromTheSettingWhenTheLauncherIsMade) {
    util::Settings::instance().reset();
    pf::Launcher withoutPrograms;
    EXPECT_FALSE(withoutPrograms.openProgram("dashmoor"));
    util::Settings::instance().set("launcherPrograms", "dashmoor");
    // This launcher is made after the setting is back, and its URL is the one the backend records.
    EXPECT_TRUE(pf::Launcher().openProgram("dashmoor"));
    EXPECT_EQ(m_system->openedUrls(), std::vector<std::string>{"dashmoor://open"});
}

} // namespace
