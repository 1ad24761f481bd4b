/*
 * Exercises the ad Manager end to end: a test queues the cloud's replies, adds placements and
 * watches the outcome in the renderer's journal, the log and the calls the service received. Two
 * kinds of time run side by side. Network work happens in real time and is awaited with pumpUntil,
 * while refresh, retry and display-cycle waits depend on a fake clock that advance() moves
 * together with the event queue. A test therefore lets a reply be handled, often with settle(),
 * before it advances, or the countdown it checks would start late.
 */
#include "cloud/ads/AdsFixture.h"
#include "cloud/ads/RecordingAdParts.h"
#include "net/LoopbackServer.h"

#include <ads/HeadlessMediationPackage.h>
#include <cloud/CloudServiceException.h>
#include <cloud/ads/AdsUtils.h>
#include <cloud/ads/Manager.h>
#include <cloud/ads/Utils.h>
#include <chrono>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <pf/DeviceInfo.h>
#include <pf/HeadlessWebViewBackend.h>
#include <pf/WebView.h>
#include <support/LogCapture.h>

namespace {

using cloudtest::Reply;
using nimbl::ads::Config;
using nimbl::ads::Manager;

// Milliseconds. It lives outside the fixture because the clock hook is a plain function without
// access to a test object.
std::int64_t s_managerTestMillis = 0;

std::int64_t managerTestClock() {
    return s_managerTestMillis;
}

/// A manager on the scripted cloud, banner images on a second loopback server, and a fake clock that the
/// test moves with the event queue's time.
class AdManagerTest : public adstest::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        cacheNoGames();
        s_managerTestMillis = 1000000;
        nimbl::ads::AdsUtils::setClock(&managerTestClock);
        // The body names the picture that was asked for, /first.png giving "image first", so a
        // renderer's contents tell which reply an ad came from.
        m_media.server().Get(R"(/(.*)\.png)", [](const httplib::Request& request,
                                                 httplib::Response& response) {
            response.set_content("image " + request.matches[1].str(), "image/png");
        });
        m_media.start();
        m_manager = std::make_unique<Manager>(m_identity.get(), 1024, 768);
    }

    void TearDown() override {
        // The manager goes first, while the clock, the image server and the fixture's cloud are
        // still up.
        m_manager.reset();
        nimbl::ads::AdsUtils::setClock(nullptr);
        AdsFixture::TearDown();
    }

    /// An image banner reply with `extra` members (JSON text without braces, may be empty).
    std::string bannerReply(const std::string& image, const std::string& extra) const {
        // bannerReply("first", "") gives the adId first and a content address ending in
        // /first.png; a filled extra is appended after a comma.
        return R"({"type": "ad", "adType": "banner", "contentType": "image", "adId": ")" + image +
               R"(", "content": ")" + m_media.url("/" + image + ".png") + "\"" +
               (extra.empty() ? "" : ", " + extra) + "}";
    }

    /// Lets `seconds` pass, one second per frame, on the fake clock and in the event queue.
    void advance(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            // The clock moves before the queue, so a handler that runs in this second reads the
            // new time. Events that have come due are worked off before the next second starts.
            s_managerTestMillis += 1000;
            lang::event::process(1.0f);
            adstest::pumpUntil([] { return lang::event::dueCount() == 0; });
        }
    }

    /// Runs what the worker posts for a moment, without letting fake time pass.
    static void settle() {
        adstest::pumpUntil([] { return false; }, 0.2);
    }

    size_t callsTo(const std::string& path) {
        size_t calls = 0;
        for (const cloudtest::Received& call : m_server.serviceCalls())
            calls += call.path == "/ads/1.0/" + path;
        return calls;
    }

    /// Waits until `count` calls have reached `path`.
    bool waitForCalls(const std::string& path, size_t count) {
        // More calls than count satisfy this as well, hence the exact callsTo checks in the tests.
        // The result is false when the time limit runs out.
        return adstest::pumpUntil([&] { return callsTo(path) >= count; });
    }

    nettest::LoopbackServer m_media;
    std::vector<std::string> m_journal;
    std::unique_ptr<Manager> m_manager;
};

TEST_F(AdManagerTest, RefusesAnIdentityWithoutTheAdsService) {
    EXPECT_THROW(Manager(nullptr, 1024, 768), nimbl::CloudServiceException);
}

TEST_F(AdManagerTest, ARendererThatShowsAndHidesDuringReadyCountsOneImpression) {
    adstest::RecordingRenderer renderer(m_journal);
    // Both calls come back into the manager before onRenderableReady has returned. The ad must
    // still count as shown, with one impression tracked.
    renderer.duringReady = [this] {
        EXPECT_TRUE(m_manager->show("MainMenuPopup"));
        m_manager->hide("MainMenuPopup");
    };
    m_server.queueServiceReplies({{200, bannerReply("first", ""), {}}});
    m_manager->addPlacement("MainMenuPopup", &renderer);
    // Neither the repeated name nor the empty one may cause a fetch, as the single "ad" call below
    // confirms.
    m_manager->addPlacement("MainMenuPopup", &renderer);
    m_manager->addPlacement("", &renderer);
    ASSERT_TRUE(adstest::pumpUntil([&] { return !m_journal.empty(); }));
    EXPECT_EQ(m_journal, (std::vector<std::string>{"onRenderableReady MainMenuPopup", "onShow MainMenuPopup",
                                                   "onHide MainMenuPopup"}));
    EXPECT_EQ(renderer.contents, std::vector<std::string>{"image first"});
    ASSERT_TRUE(waitForCalls("track/image", 1));
    EXPECT_EQ(adstest::formValue(m_server.serviceCalls().back().body, "adId"), "first");
    EXPECT_EQ(callsTo("ad"), 1u);

    // The seen ad is fetched again after 60 s, since it names no other time.
    m_server.queueServiceReplies({{200, bannerReply("second", R"("nextAvailableSeconds": "0")"), {}}});
    advance(59);
    EXPECT_EQ(callsTo("ad"), 1u);
    advance(1);
    ASSERT_TRUE(waitForCalls("ad", 2));
    ASSERT_TRUE(adstest::pumpUntil([&] { return renderer.contents.size() == 2; }));
    EXPECT_EQ(renderer.contents.back(), "image second");
    ASSERT_TRUE(waitForCalls("track/image", 2));
    settle();

    // "0": never again.
    advance(120);
    EXPECT_EQ(callsTo("ad"), 2u);
    EXPECT_EQ(callsTo("track/image"), 2u);
}

TEST_F(AdManagerTest, ABannerWithADisplayCycleIsUpAndDownInTurn) {
    adstest::RecordingRenderer renderer(m_journal);
    m_server.queueServiceReplies({{200,
                                   bannerReply("cycle", R"("adDisplaySeconds": "10", )"
                                                        R"("adDisplayIntervalSeconds": "30",
                                                            "nextAvailableSeconds": "0")"),
                                   {}}});
    // Asked before the ad is ready: shown as soon as it is.
    m_manager->addPlacement("Top", &renderer);
    EXPECT_FALSE(m_manager->show("Top"));
    ASSERT_TRUE(adstest::pumpUntil([&] { return m_journal.size() >= 2; }));
    std::vector<std::string> times;
    renderer.duringReady = nullptr;
    // Leaves the ready entry at index 0 and moves the later ones to times, marked with the fake
    // seconds since the start.
    const auto stamp = [&] {
        while (m_journal.size() > 1) {
            times.push_back(m_journal[1] + " at " + std::to_string((s_managerTestMillis - 1000000) / 1000));
            m_journal.erase(m_journal.begin() + 1);
        }
    };
    stamp();
    // Steps by one second, so that an entry is stamped with the second it appeared in. With 10 s
    // up and 30 s down the ad rises at 0, 40 and 80 and falls at 10 and 50; the next fall would be
    // at 90, so at 85 it is still up.
    for (int second = 0; second < 85; ++second) {
        advance(1);
        stamp();
    }
    EXPECT_EQ(times, (std::vector<std::string>{"onShow Top at 0", "onHide Top at 10", "onShow Top at 40",
                                               "onHide Top at 50", "onShow Top at 80"}));

    // Hidden on request, the cycle ends; shown again within 30 s of that, it waits for the rest.
    m_manager->hide("Top");
    stamp();
    EXPECT_EQ(times.back(), "onHide Top at 85");
    // The hide at 85 plus 30 s gives 115. The request at 90 is therefore deferred, nothing is up
    // at 114, and the ad appears at 115 without being asked for again.
    advance(5);
    EXPECT_FALSE(m_manager->show("Top"));
    advance(24);
    stamp();
    EXPECT_EQ(times.back(), "onHide Top at 85");
    advance(1);
    stamp();
    EXPECT_EQ(times.back(), "onShow Top at 115");
}

TEST_F(AdManagerTest, ABannerWhoseDeferredDisplayIsHiddenStillCountsAsSeenAndRefreshes) {
    adstest::RecordingRenderer renderer(m_journal);
    renderer.duringReady = [this] {
        m_manager->show("MainMenuPopup");
        m_manager->hide("MainMenuPopup");
    };
    const std::string cycle = R"("adDisplaySeconds": "10", "adDisplayIntervalSeconds": "30", )"
                              R"("nextAvailableSeconds": "5")";
    m_server.queueServiceReplies({{200, bannerReply("first", cycle), {}}});
    m_manager->addPlacement("MainMenuPopup", &renderer);
    ASSERT_TRUE(adstest::pumpUntil([&] { return m_journal.size() == 3; }));
    ASSERT_TRUE(waitForCalls("track/image", 1));
    m_server.queueServiceReplies(
        {{200, bannerReply("second", cycle), {}}, {200, bannerReply("third", cycle), {}}});
    // The first ad was seen and hidden at 0, so its refresh comes at 5. Another display is not
    // allowed until 30, which is why the request made at 5 is deferred.
    advance(5);
    ASSERT_TRUE(waitForCalls("ad", 2));
    ASSERT_TRUE(adstest::pumpUntil([&] { return renderer.contents.size() == 2; }));
    settle();

    // Within 30 s of the first hide, the second display is deferred and then given up: nothing was shown,
    // yet its refresh countdown runs.
    EXPECT_EQ(m_journal,
              (std::vector<std::string>{"onRenderableReady MainMenuPopup", "onShow MainMenuPopup",
                                        "onHide MainMenuPopup", "onRenderableReady MainMenuPopup"}));
    // The second ad's countdown started at 5: nothing is fetched by 9, and the third fetch leaves
    // at 10.
    advance(4);
    EXPECT_EQ(callsTo("ad"), 2u);
    advance(1);
    ASSERT_TRUE(waitForCalls("ad", 3));
    ASSERT_TRUE(adstest::pumpUntil([&] { return renderer.contents.size() == 3; }));
    EXPECT_EQ(renderer.contents.back(), "image third");
}

TEST_F(AdManagerTest, AHigherPriorityDisplacesALowerOneAndEqualOnesNeverDisplaceEachOther) {
    struct Case {
        std::string firstPriority;
        std::string secondPriority;
        bool displaced;
    };
    // A is on display when B asks. Priority 2 pushes out 1, but not 2 or 3.
    const Case cases[] = {{"1", "2", true}, {"2", "2", false}, {"3", "2", false}};
    for (const Case& c : cases) {
        m_manager = std::make_unique<Manager>(m_identity.get(), 1024, 768);
        m_journal.clear();
        adstest::RecordingRenderer renderer(m_journal);
        // The test counts on A being fetched first, so that it gets the first of the two replies.
        m_server.queueServiceReplies(
            {{200, bannerReply("a", R"("priority": ")" + c.firstPriority + "\""), {}},
             {200, bannerReply("b", R"("priority": ")" + c.secondPriority + "\""), {}}});
        m_manager->addPlacement("A", &renderer);
        m_manager->addPlacement("B", &renderer);
        ASSERT_TRUE(adstest::pumpUntil([&] { return renderer.contents.size() == 2; }));
        ASSERT_TRUE(adstest::pumpUntil([&] { return m_journal.size() == 2; }));
        m_journal.clear();
        EXPECT_TRUE(m_manager->show("A"));
        EXPECT_FALSE(m_manager->show("A"));
        EXPECT_EQ(m_manager->show("B"), c.displaced) << c.firstPriority << " " << c.secondPriority;
        const std::vector<std::string> displaced{"onShow A", "onHide A", "onShow B"};
        EXPECT_EQ(m_journal, c.displaced ? displaced : std::vector<std::string>{"onShow A"});
        // The renderer ends with this pass of the loop, so the manager that was given its address
        // must go before it.
        m_manager.reset();
    }
}

TEST_F(AdManagerTest, EachKindOfAdGetsItsView) {
    const auto pages = std::make_shared<pf::HeadlessWebViewBackend>();
    pf::WebView::setBackend(pages);
    const auto network = std::make_shared<::ads::HeadlessMediationPackage>();
    ::ads::MediationPackage::install(network);
    // The replies answer Web, Legacy and Video in the order the placements are added. The clip has
    // a .png name because m_media serves no other paths.
    m_server.queueServiceReplies(
        {{200, R"({"type": "ad", "adType": "banner", "contentType": "rich-media", "width": "320", )"
               R"("height": "50",
                   "content": "https://ads.example/page.html"})", {}},
         {200, R"({"type": "otherSDK", "adType": "banner", "pubId": "pub", "zoneId": "zone"})", {}},
         {200, R"({"type": "ad", "adType": "interstitial", "contentType": "video", "content": ")" +
                   m_media.url("/clip.png") + "\"}", {}}});
    m_manager->addPlacement("Web", nullptr);
    m_manager->addPlacement("Legacy", nullptr);
    m_manager->addPlacement("Video", nullptr);

    // A web ad without a placement size sits at the top right, its size in points scaled to pixels.
    ASSERT_TRUE(adstest::pumpUntil([&] { return !pages->pages().empty(); }));
    const pf::HeadlessWebPage& page = *pages->pages().back();
    EXPECT_EQ(page.loads(), std::vector<std::string>{"https://ads.example/page.html"});
    // The frame is in points and is multiplied back to pixels for the checks. The width is 320
    // scaled and rounded to whole pixels, 480 at a scale of 1.5, and the right edge must meet the
    // 1024 pixels given to the Manager.
    const float scale = nimbl::ads::utils::getDisplayScale();
    EXPECT_FLOAT_EQ(page.frame().width * scale, std::floor(320 * scale + 0.5f));
    EXPECT_FLOAT_EQ((page.frame().x + page.frame().width) * scale, 1024);
    EXPECT_FLOAT_EQ(page.frame().y, 0);

    // An ad of another network goes to the bridge's facade of its type.
    ASSERT_TRUE(adstest::pumpUntil([&] { return !network->managers().empty(); }));
    EXPECT_EQ(network->managers().back()->delegate()->publisherId(), "pub");
    EXPECT_FALSE(network->managers().back()->isInterstitial());

    // A video is downloaded into the media cache before it can be shown.
    EXPECT_TRUE(adstest::pumpUntil([&] { return m_manager->show("Video"); }));

    // The views must go while the package and the web backend they were made on are still
    // installed.
    m_manager.reset();
    ::ads::MediationPackage::install(nullptr);
    pf::WebView::setBackend(nullptr);
}

TEST_F(AdManagerTest, AWebAdLargerThanAnyScreenGetsNoView) {
    const auto pages = std::make_shared<pf::HeadlessWebViewBackend>();
    pf::WebView::setBackend(pages);
    // The densest screen the device reports: the largest size a reply may give is then past any int.
    struct DensestScreen {
        // The integer division gives 13421772, which a float holds exactly. Times the 16384 of the
        // reply this is about 2.2e11, far above INT_MAX at about 2.1e9.
        DensestScreen() { pf::DeviceInfo::setScreenScale(static_cast<float>(INT_MAX / 160)); }
        // A destructor restores the scale and the backend even when a failed ASSERT leaves the
        // test early.
        ~DensestScreen() {
            pf::DeviceInfo::setScreenScale(0.0f);
            pf::WebView::setBackend(nullptr);
        }
    } densest;
    support::LogCapture log;
    m_server.queueServiceReplies({{200, R"({"type": "ad", "adType": "interstitial", )"
                                        R"("contentType": "rich-media",
                                            "width": "16384", "height": "16384",
                                            "content": "https://ads.example/page.html"})", {}}});
    m_manager->addPlacement("Web", nullptr);
    ASSERT_TRUE(adstest::pumpUntil([&] {
        return log.count(lang::log::PRIORITY_ERROR, "Ads/Manager", "Failed to create view for Web") == 1;
    }));
    EXPECT_TRUE(pages->pages().empty());
    EXPECT_FALSE(m_manager->show("Web"));
    m_manager.reset();
}

TEST_F(AdManagerTest, AFailedFetchIsRetriedAfterItsNextAvailableSeconds) {
    support::LogCapture log;
    // A reply without a time and a failed call both lead to a retry after 60 s, while the third
    // reply names 0 and ends the retries. The calls fall at 0, 60 and 120.
    m_server.queueServiceReplies({{200, "{}", {}},
                                  {500, "down", {}},
                                  {200, R"({"nextAvailableSeconds": "0"})", {}}});
    m_manager->addPlacement("P", nullptr);
    ASSERT_TRUE(waitForCalls("ad", 1));
    settle();
    advance(59);
    EXPECT_EQ(callsTo("ad"), 1u);
    advance(1);
    ASSERT_TRUE(waitForCalls("ad", 2));
    settle();
    advance(60);
    ASSERT_TRUE(waitForCalls("ad", 3));
    settle();
    advance(300);
    EXPECT_EQ(callsTo("ad"), 3u);
}

TEST_F(AdManagerTest, AFetchWhoseNextAvailableSecondsIsNegativeIsNotRetried) {
    // A time of 0 or less means no retry, as 0 does; the reply is not refused for it.
    m_server.queueServiceReplies({{200, R"({"nextAvailableSeconds": "-1"})", {}}});
    m_manager->addPlacement("P", nullptr);
    ASSERT_TRUE(waitForCalls("ad", 1));
    settle();
    advance(300);
    settle();
    EXPECT_EQ(callsTo("ad"), 1u);
}

TEST_F(AdManagerTest, AnAdNoViewCanPresentIsLogged) {
    // A kind of ad no view takes, and a web ad without a size.
    const std::string replies[] = {R"({"type": "ad", "adType": "popup", "contentType": "video"})",
                                   R"({"type": "ad", "adType": "banner", "contentType": "rich-media"})"};
    for (const std::string& reply : replies) {
        // A new manager for each reply, because adding a name it already has would cause no fetch.
        m_manager = std::make_unique<Manager>(m_identity.get(), 1024, 768);
        support::LogCapture log;
        m_server.queueServiceReplies({{200, reply, {}}});
        m_manager->addPlacement("Odd", nullptr);
        ASSERT_TRUE(adstest::pumpUntil([&] {
            return log.count(lang::log::PRIORITY_ERROR, "Ads/Manager", "Failed to create view for Odd") == 1;
        })) << reply;
        EXPECT_FALSE(m_manager->show("Odd"));
        EXPECT_FALSE(m_manager->show("Unknown"));
        m_manager->hide("Unknown");
    }
}

TEST_F(AdManagerTest, EndsWithoutWaitingForAServiceThatNeverAnswers) {
    m_manager.reset();
    Config::setInstallTracker(nullptr);
    cacheGameList(adstest::gameList({}, 1), 2); // stale: the install tracker fetches too
    m_server.holdServiceCalls();
    m_manager = std::make_unique<Manager>(m_identity.get(), 1024, 768);
    for (const char* placement : {"First", "Second", "Third"})
        m_manager->addPlacement(placement, nullptr);
    nextFrame();
    // The calls for First and for the game list are now stuck at the server, while Second and
    // Third wait their turn behind First.
    ASSERT_TRUE(waitForCalls("ad", 1));
    ASSERT_TRUE(waitForCalls("gameList", 1));
    support::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    // Measured in real time, as the fake clock stands still. The held calls are released after the
    // measurement, so an answer cannot help the destructor to finish.
    m_manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    m_server.releaseServiceCalls();
    EXPECT_EQ(callsTo("ad"), 1u) << "the queued fetches are not sent";
    // The fetches cut short must not be logged as failures. The message is evaluated on failure
    // alone, so front() is not reached with an empty list.
    EXPECT_TRUE(log.records.empty()) << log.records.front().message;
}

} // namespace
