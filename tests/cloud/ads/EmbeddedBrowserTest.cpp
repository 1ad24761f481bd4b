/*
 * Drives the embedded browser and the ad URL router without a real window or real programs. The
 * headless screen plays the user and the network through calls such as tapClose(), followLink()
 * and finishLoad(), and it and the recording launcher then show what happened. Both are installed
 * as static back ends, so a browser made later in a test reaches them without being handed them.
 * Appearing and disappearing complete in queued events, so tests run lang::event::process(0)
 * between an action and the check of its result.
 */
#include <cloud/ads/BrowserController.h>
#include <cloud/ads/EmbeddedBrowser.h>
#include <cloud/ads/HeadlessBrowserBackend.h>
#include <cloud/ads/UrlRouter.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <memory>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <util/Settings.h>

namespace {

using nimbl::ads::BrowserController;
using nimbl::ads::EmbeddedBrowser;
using nimbl::ads::HeadlessBrowserBackend;

/// A recording launcher that may open "dashmoor://open", and a headless browser screen.
class BrowserScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::Settings::instance().set("launcherPrograms", "dashmoor");
        pf::Launcher::setBackend(m_launcher);
        BrowserController::setBackend(m_screen);
    }

    // The order matters: the browser goes first, then the events it left in the queue run while
    // both back ends are still installed, and only then are these and the settings taken away for
    // the next test.
    void TearDown() override {
        m_browser = nullptr;
        lang::event::process(0);
        BrowserController::setBackend(nullptr);
        pf::Launcher::setBackend(nullptr);
        util::Settings::instance().reset();
    }

    /// A browser on `url` that counts its closings; the presentation has ended.
    void open(const std::string& url) {
        // The callback drops the fixture's own reference, so m_browser is null after a close and
        // must not be used to reach the controller.
        m_browser = new EmbeddedBrowser([this] {
            ++m_closed;
            m_browser = nullptr;
        });
        m_browser->load(url);
        m_browser->show();
        // Runs the queued end of the presentation; without it a later tapClose() would be put off,
        // as in ClosingDuringThePresentationClosesOnceItHasAppeared.
        lang::event::process(0);
    }

    std::shared_ptr<pf::RecordingLauncherBackend> m_launcher =
        std::make_shared<pf::RecordingLauncherBackend>();
    std::shared_ptr<HeadlessBrowserBackend> m_screen = std::make_shared<HeadlessBrowserBackend>();
    lang::Ptr<EmbeddedBrowser> m_browser;
    int m_closed = 0;
};

TEST_F(BrowserScreenTest, AnAddressWithoutSchemeLoadsOverHttp) {
    open("example.org/offer");
    EXPECT_TRUE(m_screen->isVisible());
    EXPECT_EQ(m_screen->history(), std::vector<std::string>{"http://example.org/offer"});
    EXPECT_EQ(m_browser->controller().url(), "example.org/offer");
}

TEST_F(BrowserScreenTest, TheSpinnerTurnsWhileLoadsArePendingAndBackAndForwardFollowTheHistory) {
    open("https://example.org/");
    EXPECT_TRUE(m_screen->spinning());
    EXPECT_FALSE(m_screen->backEnabled());
    // The link starts a second load before the first has ended, so the count goes 2, 1, 0, and the
    // spinner stops at 0 rather than at the first finished load.
    m_screen->followLink("https://example.org/next");
    EXPECT_EQ(m_browser->controller().pendingLoads(), 2);
    m_screen->finishLoad();
    EXPECT_TRUE(m_screen->spinning());
    m_screen->failLoad("gone", true);
    m_screen->finishLoad(); // never below 0
    EXPECT_EQ(m_browser->controller().pendingLoads(), 0);
    EXPECT_FALSE(m_screen->spinning());
    EXPECT_TRUE(m_screen->backEnabled());
    EXPECT_FALSE(m_screen->forwardEnabled());

    // Going back moves the current index from 1 to 0 but keeps the later entry, which is what
    // forward then returns to.
    m_screen->tapBack();
    m_screen->finishLoad();
    EXPECT_FALSE(m_screen->backEnabled());
    EXPECT_TRUE(m_screen->forwardEnabled());
    m_screen->tapForward();
    m_screen->finishLoad();
    EXPECT_EQ(m_screen->history()[m_screen->currentIndex()], "https://example.org/next");
}

TEST_F(BrowserScreenTest, TheMenuOpensOrCopiesThePageTheUserHasReached) {
    open("https://example.org/");
    m_screen->followLink("https://example.org/deeper");
    m_screen->tapAction();
    EXPECT_EQ(m_screen->actionSheet(), (std::vector<std::string>{"Open in browser", "Copy link", "Cancel"}));
    m_screen->chooseAction(BrowserController::OPEN_IN_BROWSER);
    EXPECT_EQ(m_launcher->openedUrls(), std::vector<std::string>{"https://example.org/deeper"});
    m_screen->tapAction();
    m_screen->chooseAction(BrowserController::COPY_LINK);
    EXPECT_EQ(m_screen->clipboard(), std::vector<std::string>{"https://example.org/deeper"});
    m_screen->tapAction();
    // Index 2 is "Cancel", the third entry of the sheet, so neither the launcher nor the clipboard
    // gains a second entry.
    m_screen->chooseAction(2);
    EXPECT_EQ(m_launcher->openedUrls().size(), 1u);
    EXPECT_EQ(m_screen->clipboard().size(), 1u);

    m_screen->setTablet(true);
    m_screen->tapAction();
    EXPECT_EQ(m_screen->actionSheet(), (std::vector<std::string>{"Open in browser", "Copy link"}));
}

TEST_F(BrowserScreenTest, AFailedLoadShowsOneAlertAndACancelledOneNone) {
    open("https://example.org/");
    // The second argument marks the failure as a cancelled load, which shows no alert.
    m_screen->failLoad("cancelled", true);
    EXPECT_EQ(m_screen->alert(), "");
    m_screen->followLink("https://example.org/a");
    m_screen->failLoad("The server could not be found.", false);
    EXPECT_EQ(m_screen->alert(), "Error: The server could not be found.");
    m_screen->followLink("https://example.org/b");
    // The first alert is still up, so this failure does not replace its text; after dismissAlert()
    // the next failure shows again.
    m_screen->failLoad("second", false);
    EXPECT_EQ(m_screen->alert(), "Error: The server could not be found.");
    m_screen->dismissAlert();
    m_screen->followLink("https://example.org/c");
    m_screen->failLoad("third", false);
    EXPECT_EQ(m_screen->alert(), "Error: third");
}

TEST_F(BrowserScreenTest, LinksToOtherProgramsGoThroughTheLauncherOnly) {
    open("https://example.org/");
    // A scheme that is neither web nor listed for the launcher is dropped: nothing is launched, no
    // page is added and the browser stays open.
    m_screen->followLink("file:///etc/passwd");
    EXPECT_TRUE(m_launcher->openedUrls().empty());
    EXPECT_EQ(m_screen->history().size(), 1u);
    EXPECT_TRUE(m_screen->isVisible());

    m_screen->followLink("dashmoor://open");
    EXPECT_EQ(m_launcher->openedUrls(), std::vector<std::string>{"dashmoor://open"});
    EXPECT_EQ(m_screen->history().size(), 1u);
    // Launching the program also closes the browser, but the screen disappears in a queued event,
    // so the queue must run before visibility and m_closed are checked.
    lang::event::process(0);
    EXPECT_FALSE(m_screen->isVisible());
    EXPECT_EQ(m_closed, 1);
}

TEST_F(BrowserScreenTest, ClosingDuringThePresentationClosesOnceItHasAppeared) {
    m_browser = new EmbeddedBrowser([this] {
        ++m_closed;
        m_browser = nullptr;
    });
    m_browser->load("https://example.org/");
    m_browser->show();
    // The queue has not run since show(), so the presentation is still under way and the close has
    // to wait for it.
    m_screen->tapClose();
    EXPECT_TRUE(m_screen->isVisible());
    EXPECT_EQ(m_closed, 0);
    lang::event::process(0); // appeared, then dismissed
    lang::event::process(0); // disappeared
    EXPECT_FALSE(m_screen->isVisible());
    EXPECT_EQ(m_closed, 1);
    EXPECT_EQ(m_browser, nullptr);
    // One more run of the queue shows that the closing callback is not called twice.
    lang::event::process(0);
    EXPECT_EQ(m_closed, 1);
}

TEST_F(BrowserScreenTest, RoutesTheUrlsOfAds) {
    // One URL with the outcome expected of it: the last page in the embedded browser and the last
    // URL given to the launcher. An empty string means that nothing arrived there.
    struct Case {
        std::string url;
        bool embeddable;
        std::string inBrowser;
        std::string launched;
    };
    const Case cases[] = {
        {"kavrel://act;http://x", true, "http://x", ""},
        {"kavrel://act;http://x", false, "", "http://x"},
        {"kavrel://act", true, "", ""},
        {"kavrel://act;", true, "", ""},
        {"https://example.org/", true, "https://example.org/", ""},
        {"HTTPS://example.org/", true, "HTTPS://example.org/", ""},
        {"httpx://example.org/", true, "", ""},
        {"file:///etc/passwd", true, "", ""},
        {"kavrel://act;file:///etc/passwd", false, "", ""},
        {"dashmoor://open", true, "", "dashmoor://open"},
        {"", true, "", ""},
    };
    for (const Case& c : cases) {
        // New back ends for each case keep the pages and launches of earlier cases out of its
        // checks.
        m_launcher = std::make_shared<pf::RecordingLauncherBackend>();
        pf::Launcher::setBackend(m_launcher);
        m_screen = std::make_shared<HeadlessBrowserBackend>();
        BrowserController::setBackend(m_screen);
        {
            nimbl::ads::UrlRouter router;
            router.handleUrl(c.url, c.embeddable);
            EXPECT_EQ(m_screen->history().empty() ? "" : m_screen->history().back(), c.inBrowser) << c.url;
            EXPECT_EQ(m_screen->isVisible(), !c.inBrowser.empty()) << c.url;
            EXPECT_EQ(router.browser() != nullptr, !c.inBrowser.empty()) << c.url;
            const std::vector<std::string> launched = m_launcher->openedUrls();
            EXPECT_EQ(launched.empty() ? "" : launched.back(), c.launched) << c.url;
        }
        // The router is gone by now; what is still queued runs here, before the next case installs
        // its own screen.
        lang::event::process(0);
    }
}

TEST_F(BrowserScreenTest, TheRouterDropsItsBrowserWhenItCloses) {
    nimbl::ads::UrlRouter router;
    router.handleUrl("https://example.org/a", true);
    lang::event::process(0);
    // Kept to compare addresses, showing that the second URL reuses the open browser. A raw
    // pointer holds no reference, so it must not be followed after the close below.
    EmbeddedBrowser* first = router.browser();
    router.handleUrl("https://example.org/b", true);
    lang::event::process(0);
    EXPECT_EQ(router.browser(), first);
    m_screen->tapClose();
    lang::event::process(0);
    EXPECT_EQ(router.browser(), nullptr);
}

} // namespace
