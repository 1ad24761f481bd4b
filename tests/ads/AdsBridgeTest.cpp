/*
 * Tests the banner, expandable and interstitial facades against a headless mediation package.
 * Creating a facade adds a manager to the package, and a test then plays the ad network by calling
 * that manager's delegate through network(). What the facade reports is recorded as text by
 * Recorder, or as events by AnalyticsCapture, and compared with the expected list. Timeouts and
 * slides run on fake time through advance(), so no test waits in real time. The package has to be
 * installed before a facade is made, which SetUp() sees to.
 */
#include <ads/AdPresenter.h>
#include <ads/Ads.h>
#include <ads/Banner.h>
#include <ads/CurrencyDelegate.h>
#include <ads/Expandable.h>
#include <ads/HeadlessMediationPackage.h>
#include <ads/Interstitial.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <memory>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

/// Every listener call of every kind, as text.
class Recorder : public ads::BannerListener,
                 public ads::ExpandableListener,
                 public ads::InterstitialListener {
public:
    // The three kinds of ad share the same wording for the same report, so one table of expected
    // texts can serve them all.
    void onBannerHidden(ads::Banner&) override { calls.push_back("hidden"); }
    void onBannerSizeChanged(ads::Banner&, int width, int height) override {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void onBannerRequestCompleted(ads::Banner&, bool success) override {
        calls.push_back(success ? "completed true" : "completed false");
    }
    void onExpandableWillExpand(ads::Expandable&) override { calls.push_back("will expand"); }
    void onExpandableHidden(ads::Expandable&) override { calls.push_back("hidden"); }
    void onExpandableSizeChanged(ads::Expandable&, int width, int height) override {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void onExpandableRequestCompleted(ads::Expandable&, bool success) override {
        calls.push_back(success ? "completed true" : "completed false");
    }
    void onInterstitialHidden(ads::Interstitial&) override { calls.push_back("hidden"); }
    void onInterstitialRequestCompleted(ads::Interstitial&, bool success) override {
        calls.push_back(success ? "completed true" : "completed false");
    }

    // Holds the texts in the order of arrival. Tests clear it to leave out what an earlier step,
    // such as show(), reported.
    std::vector<std::string> calls;
};

// Copies analytics events for as long as it lives. It registers itself by address and takes itself
// off again in the destructor, so a test creates it before the step it wants to observe.
class AnalyticsCapture : public lang::analytics::Listener {
public:
    AnalyticsCapture() { lang::analytics::addListener(this); }
    ~AnalyticsCapture() override { lang::analytics::removeListener(this); }
    void onAnalyticsEvent(const lang::analytics::Event& event) override { events.push_back(event); }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}
    std::vector<lang::analytics::Event> events;
};

using Params = std::map<std::string, std::string>;

// Gives each test its own headless package. Facades are locals of the test body, so they are gone
// before TearDown() takes the package away.
class AdsBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { ads::MediationPackage::install(m_package); }

    // The event queue, the installed package, the main presenter and the logging switch outlive a
    // single test. They are reset here so that a pending timer or a changed screenScale does not
    // reach the next one.
    void TearDown() override {
        lang::event::clearEvents();
        ads::MediationPackage::install(nullptr);
        ads::AdPresenter::main() = ads::AdPresenter();
        ads::setSdkLoggingEnabled(false);
    }

    // The newest manager belongs to the facade created last, so making a second facade redirects
    // manager() and network() to it. At least one facade must be alive, because back() needs a
    // non-empty list.
    ads::HeadlessAdManager& manager() { return *m_package->managers().back(); }
    ads::AdManagerDelegate& network() { return *manager().delegate(); }

    /// Runs the deferred calls over `seconds` of fake time, a tenth of a second at a time.
    static void advance(float seconds) {
        // Adding 0.5 rounds to the nearest step before the cast cuts off the fraction: 19.5
        // seconds give 195 steps and 0.5 seconds give 5, even if the product falls slightly short
        // of the whole number.
        for (int step = 0; step < static_cast<int>(seconds * 10 + 0.5f); ++step) {
            lang::event::process(0.1f);
        }
    }

    std::shared_ptr<ads::HeadlessMediationPackage> m_package =
        std::make_shared<ads::HeadlessMediationPackage>();
    Recorder m_listener;
};

TEST_F(AdsBridgeTest, TargetingParamsAreFormattedAndValuesStayInTheirQuotes) {
    struct Case {
        Params params;
        std::string text;
    };
    // Values that read fully as a number stay bare, even with a leading space; a trailing space or
    // letter, or an empty value, brings quotes. Quotes and backslashes inside a value are escaped,
    // so "a',y='b" stays one value and cannot start a second parameter. Params is a sorted map,
    // which is why "m" comes before "n" in the result although it is given second.
    const Case cases[] = {
        {{{"age", "30"}, {"gender", "m"}}, "age=30,gender='m'"},
        {{}, ""},
        {{{"n", " 42"}}, "n= 42"},
        {{{"n", "42abc"}}, "n='42abc'"},
        {{{"n", "42 "}}, "n='42 '"},
        {{{"n", ""}}, "n=''"},
        {{{"n", "-3.5"}, {"m", "1e3"}}, "m=1e3,n=-3.5"},
        {{{"name", "o'brien"}}, "name='o\\'brien'"},
        {{{"x", "a',y='b"}}, "x='a\\',y=\\'b'"},
        {{{"x", "end\\"}}, "x='end\\\\'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ads::formatTargetingParams(c.params), c.text);
    }
}

TEST_F(AdsBridgeTest, AnEmptyTargetingMapKeepsTheEarlierText) {
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "top");
    banner->setTargetingParams({{"age", "30"}});
    // The empty map must leave "age=30" in place rather than clear it.
    banner->setTargetingParams({});
    EXPECT_EQ(network().targetingParams(), "age=30");
    EXPECT_EQ(network().publisherId(), "pub");
    EXPECT_EQ(network().zone(), "zone");
    EXPECT_EQ(banner->position(), "top");
}

TEST_F(AdsBridgeTest, ListenersAreHeldOnceAndNullIsRefused) {
    support::LogCapture log;
    lang::Ptr<ads::Interstitial> ad = new ads::Interstitial("pub", "zone", "");
    ad->addListener(&m_listener);
    // The second registration of the same listener must have no effect, or the single report below
    // would be recorded twice.
    ad->addListener(&m_listener);
    ad->addListener(nullptr);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads", "listener == null"), 1);
    // Sent after the null was refused, this also shows that no null entry is left in the list to
    // be called.
    network().adPrecached(std::string("net"));
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"completed true"});
}

TEST_F(AdsBridgeTest, ReportsReachTheListenersOfEachKind) {
    struct Case {
        const char* kind;
        std::function<void(ads::AdManagerDelegate&)> report;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"banner",
         [](ads::AdManagerDelegate& n) {
             n.adViewSizeChanged({320, 50}, {});
         },
         {"size 640x100"}},
        {"expandable",
         [](ads::AdManagerDelegate& n) {
             n.adViewSizeChanged({320, 50}, {});
         },
         {"size 640x100"}},
        {"banner", [](ads::AdManagerDelegate& n) { n.adLoaded(std::string("net")); }, {"completed true"}},
        {"expandable",
         [](ads::AdManagerDelegate& n) { n.adFailedToLoad(std::nullopt); },
         {"completed false"}},
        {"interstitial", [](ads::AdManagerDelegate& n) { n.requestThrottled(); }, {"completed false"}},
        {"interstitial", [](ads::AdManagerDelegate& n) { n.fullScreenDismissed(std::nullopt); }, {"hidden"}},
        // Loaded and failed are only logged for interstitials; their precache reports the request.
        {"interstitial", [](ads::AdManagerDelegate& n) { n.adLoaded(std::string("net")); }, {}},
        {"interstitial", [](ads::AdManagerDelegate& n) { n.adFailedToLoad(std::string("net")); }, {}},
        {"interstitial", [](ads::AdManagerDelegate& n) { n.allNetworksFailedToLoad(); }, {}},
        {"banner", [](ads::AdManagerDelegate& n) { n.adClicked(std::string("net")); }, {}},
        {"banner", [](ads::AdManagerDelegate& n) { n.fullScreenPresented(std::string("net")); }, {}},
    };
    // Sizes are reported multiplied by the screen scale, so 320x50 from the network becomes
    // 640x100 for the listener.
    ads::AdPresenter::main().screenScale = 2;
    for (const Case& c : cases) {
        // Declared before the ad, so the ad is destroyed first and its listener pointer stays
        // valid throughout.
        Recorder listener;
        lang::Ptr<ads::Ad> ad;
        const std::string kind = c.kind;
        // Listeners are added through the concrete type because each kind takes its own listener
        // interface; the base pointer only keeps the ad alive until the end of the pass.
        if (kind == "banner") {
            auto* banner = new ads::Banner("pub", "zone", "");
            banner->addListener(&listener);
            ad = banner;
        } else if (kind == "expandable") {
            auto* expandable = new ads::Expandable("pub", "zone", "");
            expandable->addListener(&listener);
            ad = expandable;
        } else {
            auto* interstitial = new ads::Interstitial("pub", "zone", "");
            interstitial->addListener(&listener);
            ad = interstitial;
        }
        // The ad just made has the newest manager, so network() is its delegate.
        c.report(network());
        EXPECT_EQ(listener.calls, c.calls) << kind;
    }
}

TEST_F(AdsBridgeTest, AThrottledRequestLogsItsAnalyticsRecordThenCompletesWithFalse) {
    AnalyticsCapture analytics;
    lang::Ptr<ads::Expandable> ad = new ads::Expandable("pub", "zone", "");
    ad->addListener(&m_listener);
    network().requestThrottled();
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "MediationAdRequested");
    // A throttled request names no network, so the record has no "Network" entry at all rather
    // than an empty one.
    EXPECT_EQ(analytics.events[0].parameters, (Params{{"AdType", "Expandable"}, {"Success", "false"}}));
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"completed false"});
}

TEST_F(AdsBridgeTest, AnalyticsEventsNameTheAdTypeAndTheNetwork) {
    AnalyticsCapture analytics;
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "");
    network().adPrecached(std::string("netA"));
    network().adLoadedAndUp(std::string("netA"), false);
    // A click without a network name still produces an event, just without the "Network"
    // parameter.
    network().adClicked(std::nullopt);
    // From here on network() speaks for the interstitial, and the remaining events must carry its
    // type.
    lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial("pub", "zone", "");
    network().adLoadedAndUp(std::string("netB"), true);
    network().adClicked(std::string("netB"));
    const std::vector<std::pair<std::string, Params>> expected = {
        {"MediationAdRequested", {{"AdType", "Banner"}, {"Network", "netA"}, {"Success", "true"}}},
        {"MediationAdShown", {{"AdType", "Banner"}, {"Network", "netA"}}},
        {"MediationAdClicked", {{"AdType", "Banner"}}},
        {"MediationAdShown", {{"AdType", "Interstitial"}, {"Network", "netB"}}},
        {"MediationAdClicked", {{"AdType", "Interstitial"}, {"Network", "netB"}}},
    };
    // An assertion rather than an expectation, because the loop below indexes events by the
    // expected count and would run past the end of a shorter list.
    ASSERT_EQ(analytics.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(analytics.events[i].name, expected[i].first) << i;
        EXPECT_EQ(analytics.events[i].parameters, expected[i].second) << i;
    }
}

TEST_F(AdsBridgeTest, TheManagerIsKeptPaused) {
    lang::Ptr<ads::Interstitial> ad = new ads::Interstitial("pub", "zone", "");
    EXPECT_TRUE(manager().isPaused());
    EXPECT_TRUE(network().runsFirstRequestFromCache());
    EXPECT_DOUBLE_EQ(network().requestTimeout(), 5.0);
    EXPECT_TRUE(network().mayRotateTo(3));
    EXPECT_TRUE(network().mayRotateTo(4));
    EXPECT_FALSE(network().mayRotateTo(1));
    EXPECT_EQ(network().modalTransitionStyle(), 2);
    // The pause is lifted by hand so that the last check proves something: after the request and
    // its precache report, the manager must be paused again.
    manager().setPaused(false);
    ad->request();
    EXPECT_EQ(manager().precacheCount(), 1);
    network().adPrecached(std::string("net"));
    EXPECT_TRUE(manager().isPaused());
}

TEST_F(AdsBridgeTest, AfterShowTheFirstLoadResultIsNotReported) {
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "");
    banner->addListener(&m_listener);
    banner->show();
    EXPECT_EQ(manager().refreshCount(), 1);
    // Drops what show() itself reported, so that the list covers only the load result that
    // follows.
    m_listener.calls.clear();
    // This is the first load result after show(), and it is swallowed even though it is a failure.
    network().adFailedToLoad(std::string("net"));
    EXPECT_TRUE(m_listener.calls.empty());
    // On screen, a later request refreshes and reports normally.
    banner->request();
    // The count is cumulative: one refresh from show() and one from this request.
    EXPECT_EQ(manager().refreshCount(), 2);
    network().adLoaded(std::string("net"));
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"completed true"});
}

TEST_F(AdsBridgeTest, ShowingABannerOnScreenDoesNothing) {
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "");
    banner->addListener(&m_listener);
    banner->show();
    banner->show();
    EXPECT_EQ(manager().refreshCount(), 1);
    // The single size report comes from the first show(), before the network has given a size; the
    // second show() adds neither a report nor a refresh.
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"size 0x0"});
    // Off screen, a request only pre-caches.
    lang::Ptr<ads::Banner> other = new ads::Banner("pub", "zone", "");
    // The second banner has a manager of its own, so its counts start at zero and are not mixed
    // with those of the banner on screen.
    other->request();
    EXPECT_EQ(manager().precacheCount(), 1);
    EXPECT_EQ(manager().refreshCount(), 0);
}

TEST_F(AdsBridgeTest, ABannerHiddenWithAnimationSlidesOutThenReportsHidden) {
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "");
    banner->addListener(&m_listener);
    banner->show();
    // Gives the banner a height before it is hidden, and the size report this causes is cleared
    // right after.
    network().adViewSizeChanged({320, 50}, {});
    m_listener.calls.clear();
    banner->hide(true);
    // After half a second the slide is still running and nothing may be reported; after a full
    // second it has to be over.
    advance(0.5f);
    EXPECT_TRUE(m_listener.calls.empty());
    advance(0.5f);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"hidden"});
    // Off screen again: a request pre-caches rather than refreshing.
    banner->request();
    EXPECT_EQ(manager().precacheCount(), 1);
    // Hiding a banner that is already off screen must not report again, so the list still holds
    // the one "hidden" a second later.
    banner->hide(true);
    advance(1);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"hidden"});
}

TEST_F(AdsBridgeTest, ExpansionIsRecognisedAboveTheHeightOnce) {
    struct Case {
        std::vector<float> heights;
        int willExpand;
    };
    // The limit is strict: 140 does not expand, 141 does. Growing on from 141 to 250 announces
    // nothing new, and a small first size of 50 does not prevent a later expansion.
    const Case cases[] = {{{140, 140}, 0}, {{141}, 1}, {{141, 250}, 1}, {{50, 141}, 1}};
    for (const Case& c : cases) {
        Recorder listener;
        lang::Ptr<ads::Expandable> ad = new ads::Expandable("pub", "zone", "");
        ad->addListener(&listener);
        ad->show();
        for (float height : c.heights) {
            network().adViewSizeChanged({300, height}, {});
        }
        // Only "will expand" is counted, since the list may hold size reports as well.
        EXPECT_EQ(std::count(listener.calls.begin(), listener.calls.end(), "will expand"), c.willExpand)
            << c.heights.back();
    }
}

TEST_F(AdsBridgeTest, AnExpandableThatDoesNotExpandHidesAfterTwentySeconds) {
    lang::Ptr<ads::Expandable> ad = new ads::Expandable("pub", "zone", "");
    ad->addListener(&m_listener);
    ad->show();
    // Half a second short of the limit nothing is reported; one more second takes the time to 20.5
    // and past it.
    advance(19.5f);
    EXPECT_TRUE(m_listener.calls.empty());
    advance(1);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"hidden"});

    // A recorder of its own keeps the second ad's reports apart from the "hidden" already recorded
    // for the first.
    Recorder expanded;
    lang::Ptr<ads::Expandable> other = new ads::Expandable("pub", "zone", "");
    other->addListener(&expanded);
    other->show();
    // Presenting full screen counts as expanding and ends the twenty-second limit: 25 seconds pass
    // without "hidden", which comes only with the dismissal.
    network().fullScreenPresented(std::string("net"));
    advance(25);
    EXPECT_EQ(expanded.calls, std::vector<std::string>{"will expand"});
    network().fullScreenDismissed(std::string("net"));
    EXPECT_EQ(expanded.calls, (std::vector<std::string>{"will expand", "hidden"}));
}

TEST_F(AdsBridgeTest, AnInterstitialThatNeverShowsIsReportedHiddenOnceAfterThirtySeconds) {
    lang::Ptr<ads::Interstitial> ad = new ads::Interstitial("pub", "zone", "");
    ad->addListener(&m_listener);
    ad->show();
    EXPECT_EQ(manager().refreshCount(), 1);
    advance(29.5f);
    EXPECT_TRUE(m_listener.calls.empty());
    // Takes the time to 89.5 seconds, far beyond the limit of thirty, to show that "hidden" is not
    // repeated.
    advance(60);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"hidden"});
    EXPECT_TRUE(manager().isPaused());
}

TEST_F(AdsBridgeTest, APresentedInterstitialIsHiddenOnlyWhenDismissed) {
    lang::Ptr<ads::Interstitial> ad = new ads::Interstitial("pub", "zone", "");
    ad->addListener(&m_listener);
    ad->show();
    network().fullScreenPresented(std::string("net"));
    // Forty seconds exceed the thirty-second limit for an ad that never shows, so the presentation
    // must have called that limit off.
    advance(40);
    EXPECT_TRUE(m_listener.calls.empty());
    network().fullScreenDismissed(std::string("net"));
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"hidden"});
}

TEST_F(AdsBridgeTest, AllNetworksTimingOutEndsAShowAsHiddenAndARequestAsFailed) {
    AnalyticsCapture analytics;
    lang::Ptr<ads::Interstitial> ad = new ads::Interstitial("pub", "zone", "");
    ad->addListener(&m_listener);
    ad->show();
    network().allNetworksFailedToLoadWithTimeout(true);
    // The timeout has already ended the show as hidden, and the wait that show() started must not
    // add a second "hidden" later.
    advance(40);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"hidden"});
    // With the show over, the same network report now answers a request and becomes "completed
    // false".
    ad->request();
    network().allNetworksFailedToLoadWithTimeout(true);
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{"hidden", "completed false"}));
    // The two timeouts leave one analytics record between them, a failed request without a network
    // name.
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].parameters, (Params{{"AdType", "Interstitial"}, {"Success", "false"}}));
}

TEST_F(AdsBridgeTest, NothingIsReportedAfterTheFacadeIsGone) {
    lang::Ptr<ads::Interstitial> ad = new ads::Interstitial("pub", "zone", "");
    ad->addListener(&m_listener);
    ad->show();
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "");
    banner->addListener(&m_listener);
    banner->show();
    // Two deferred calls are now pending: the interstitial's wait for its presentation and the
    // banner's slide.
    banner->hide(true);
    // Releasing the last reference destroys the facade, and its manager leaves the package with
    // it.
    ad = nullptr;
    banner = nullptr;
    EXPECT_TRUE(m_package->managers().empty());
    m_listener.calls.clear();
    // Long enough for both the thirty-second wait and the slide to have run out, had they survived
    // their facades.
    advance(40);
    EXPECT_TRUE(m_listener.calls.empty());
}

TEST_F(AdsBridgeTest, AListenerMayDropTheFacadeWhileItHears) {
    // Holds the only reference to the banner it listens to, so clearing it inside a callback
    // destroys the banner in the middle of its own report.
    struct Dropper : ads::BannerListener {
        void onBannerHidden(ads::Banner&) override {}
        void onBannerSizeChanged(ads::Banner&, int, int) override { banner = nullptr; }
        void onBannerRequestCompleted(ads::Banner&, bool) override { banner = nullptr; }
        lang::Ptr<ads::Banner> banner;
    };
    Dropper first;
    // Owns no banner. It stands second in the list so that there is still a listener to come when
    // the first one drops the banner.
    Dropper second;
    first.banner = new ads::Banner("pub", "zone", "");
    first.banner->addListener(&first);
    first.banner->addListener(&second);
    // The size report that show() makes triggers the drop, so the banner goes away while show() is
    // still running.
    first.banner->show();
    EXPECT_EQ(first.banner, nullptr);
    EXPECT_TRUE(m_package->managers().empty());
}

TEST_F(AdsBridgeTest, TheLoggingSwitchSetsThePackageLevelAndLogsItsVersion) {
    support::LogCapture log;
    ads::setSdkLoggingEnabled(true);
    EXPECT_EQ(m_package->logLevel(), 0);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "Ads", "Mediation package version headless 1.0"), 1);
    ads::setSdkLoggingEnabled(false);
    EXPECT_EQ(m_package->logLevel(), 4);
    // Taken after the switch is off, so records made by the switching itself do not count;
    // creating and requesting a banner must then add none.
    const size_t records = log.records.size();
    lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "");
    banner->request();
    EXPECT_EQ(log.records.size(), records);
}

TEST_F(AdsBridgeTest, TheCurrencyDelegatePassesBalanceReportsOn) {
    struct Rewards : ads::RewardsManagerListener {
        void onBalanceUpdated(bool success) override { results.push_back(success); }
        std::vector<bool> results;
    } rewards;
    // Without a listener a balance report is simply dropped.
    ads::CurrencyDelegate silent;
    silent.balancesUpdated();
    ads::CurrencyDelegate currency(&rewards);
    currency.balancesUpdated();
    currency.balancesUpdateFailed();
    // An update arrives as true and a failed update as false, in the order of the calls, with
    // nothing from the silent delegate.
    EXPECT_EQ(rewards.results, (std::vector<bool>{true, false}));
}

} // namespace
