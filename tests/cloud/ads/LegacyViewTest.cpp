/*
 * Drives a LegacyView against a headless ad network: a test loads properties, plays the facade's
 * callbacks by hand and moves time through the event queue. What the view does shows up on two
 * sides, as requests counted by the ad manager and as entries the listener writes to m_journal.
 * SetUp installs the mediation package before a facade is built, and TearDown releases the facades
 * before it takes the package away.
 */
#include "cloud/ads/RecordingAdParts.h"

#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/HeadlessMediationPackage.h>
#include <cloud/ads/LegacyView.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <memory>
#include <support/LogCapture.h>

namespace {

using nimbl::ads::LegacyView;
using nimbl::ads::View;

/// A legacy view over the bridge's facades on the headless mediation package, whose ad manager counts the
/// facade's requests and hears its targeting text.
class LegacyViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::ads::MediationPackage::install(m_package);
        // Building this banner adds a manager to the package, so the count stands at 1 before a
        // test loads anything, and a load that makes a facade raises it to 2.
        m_banner = new ::ads::Banner("stand-in", "zone", "");
    }

    void TearDown() override {
        m_view = nullptr;
        m_banner = nullptr;
        // The event queue is emptied after the view is gone, so a retry wait left by one test
        // cannot fire in the next.
        lang::event::clearEvents();
        ::ads::MediationPackage::install(nullptr);
    }

    /// The ad network behind the facade the view made last.
    ::ads::HeadlessAdManager& network() { return *m_package->managers().back(); }

    // Adds both kinds of request, so the tests need not know whether the facade precached or
    // refreshed.
    int requests() { return network().precacheCount() + network().refreshCount(); }

    /// Lets `seconds` of frame time pass through the event queue.
    static void pump(int seconds) {
        for (int i = 0; i < seconds; ++i)
            lang::event::process(1.0f);
    }

    /// The view's banner facade reports the end of its request.
    void completeRequest(bool ok) { m_view->onBannerRequestCompleted(banner(), ok); }

    /// The view does not examine the facade of a callback (it has only one), so a stand-in plays it.
    ::ads::Banner& banner() { return *m_banner; }

    /// Loads a banner ad with `extra` properties and keeps the facade the view made.
    void loadBanner(View::Properties properties) {
        // emplace keeps an existing entry, so a type or adType given by the caller wins over these
        // defaults.
        properties.emplace("type", "otherSDK");
        properties.emplace("adType", "banner");
        m_view->load(properties);
    }

    std::shared_ptr<::ads::HeadlessMediationPackage> m_package =
        std::make_shared<::ads::HeadlessMediationPackage>();
    std::vector<std::string> m_journal;
    adstest::RecordingViewListener m_listener{m_journal};
    lang::Ptr<LegacyView> m_view = new LegacyView(&m_listener);
    lang::Ptr<::ads::Banner> m_banner;
};

TEST_F(LegacyViewTest, TakesOnlyAdsOfAnotherNetwork) {
    // The type is compared with case, while adType plays no part: "Banner" is accepted here
    // although load() then refuses it.
    const std::pair<View::Properties, bool> cases[] = {
        {{{"type", "otherSDK"}}, true},
        {{{"type", "otherSDK"}, {"adType", "Banner"}}, true},
        {{{"type", "othersdk"}}, false},
        {{{"type", "ad"}, {"adType", "banner"}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LegacyView::canHandle(c.first), c.second);
        EXPECT_EQ(m_view->canHandle(c.first), c.second);
    }
}

TEST_F(LegacyViewTest, AnUnknownAdTypeMakesNoFacade) {
    for (const std::string adType : {"Banner", ""}) {
        support::LogCapture log;
        View::Properties properties{{"type", "otherSDK"}};
        if (!adType.empty())
            properties["adType"] = adType;
        m_view->load(properties);
        EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/LegacyView",
                            "Failed to create legacy view, unknown adType " + adType),
                  1)
            << adType;
        // The single manager is the one m_banner brought along, which shows that load() made no
        // facade.
        EXPECT_EQ(m_package->managers().size(), 1u);
        EXPECT_FALSE(m_view->show());
        EXPECT_TRUE(m_view->hide());
        EXPECT_TRUE(m_journal.empty());
    }
}

TEST_F(LegacyViewTest, ARequestedAdIsReportedReadyShownAndHidden) {
    loadBanner({{"pubId", "pub"}, {"zoneId", "zone"}});
    ASSERT_EQ(m_package->managers().size(), 2u);
    EXPECT_EQ(network().delegate()->publisherId(), "pub");
    EXPECT_EQ(network().delegate()->zone(), "zone");
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(m_view->isLoading());
    completeRequest(true);
    EXPECT_EQ(m_view->state(), LegacyView::AVAILABLE);

    // A load while the ad is available reports READY again and requests nothing.
    loadBanner({});
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(m_view->show());
    EXPECT_TRUE(m_view->show());
    EXPECT_TRUE(m_view->isVisible());
    m_view->onBannerSizeChanged(banner(), 320, 50);
    EXPECT_TRUE(m_view->hide());
    m_view->onBannerHidden(banner());
    EXPECT_EQ(m_view->state(), LegacyView::NONE);
    // The bridge's banner reports its size as it goes up.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"state READY", "state READY", "size 0 0", "state SHOWN",
                                                   "size 320 50", "state HIDDEN"}));
}

TEST_F(LegacyViewTest, AFailedRequestIsRetriedEveryIntervalUntilOneSucceeds) {
    loadBanner({{"adDisplayIntervalSeconds", "30"}});
    completeRequest(false);
    EXPECT_TRUE(m_journal.empty());
    // loadBanner made request 1, so the loop counts from 2. After a failure the count must be
    // unchanged at 29 s and go up at 30 s; requests 2 and 3 fail, request 4 succeeds and ends the
    // retries.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        pump(29);
        EXPECT_EQ(requests(), attempt - 1);
        pump(1);
        EXPECT_EQ(requests(), attempt);
        completeRequest(attempt == 4);
    }
    EXPECT_EQ(m_journal, std::vector<std::string>{"state READY"});
    pump(120);
    EXPECT_EQ(requests(), 4);
}

TEST_F(LegacyViewTest, WithoutAPositiveIntervalTheNextLoadRequestsAtOnce) {
    // Text that is no number behaves as 0 does: there is no timed retry.
    for (const std::string interval : {"0", "-5", "soon"}) {
        m_view = new LegacyView(&m_listener);
        loadBanner({{"adDisplayIntervalSeconds", interval}});
        const int before = requests();
        completeRequest(false);
        pump(600);
        EXPECT_EQ(requests(), before) << interval;
        loadBanner({{"adDisplayIntervalSeconds", interval}});
        // The count can reach before + 1 only if the facade is kept, since a new one would bring a
        // manager of its own.
        EXPECT_EQ(requests(), before + 1) << interval;
    }
}

TEST_F(LegacyViewTest, ResetCancelsTheIntervalWait) {
    loadBanner({{"adDisplayIntervalSeconds", "30"}});
    completeRequest(false);
    m_view->reset();
    // This load names no interval. Request 2 goes out at once because the 30 s wait is gone, and
    // its failure starts no new wait, so the old interval is forgotten too.
    loadBanner({});
    EXPECT_EQ(requests(), 2);
    completeRequest(false);
    pump(60);
    EXPECT_EQ(requests(), 2);
}

TEST_F(LegacyViewTest, LegacyTargetingAddsToAndOverridesThePlacementsParameters) {
    struct Case {
        std::map<std::string, std::string> placement;
        std::string legacyTargeting;
        std::string sent;
        int errors;
    };
    // Parameters are sent in key order, numbers and numeric text bare, other text in quotes. In
    // the first case k changes from old to v, n is added and z stays; in the second, true becomes
    // quoted text and the object is written out as JSON. Text that is not a JSON object logs one
    // error and leaves the placement's own parameters in force.
    const Case cases[] = {
        {{{"k", "old"}, {"z", "1"}}, R"({"n": 5, "k": "v"})", "k='v',n=5,z=1", 0},
        {{{"k", "old"}}, R"({"t": true, "o": {"a": 1}})", "k='old',o='{\"a\":1}',t='true'", 0},
        {{{"k", "old"}}, "[1, 2]", "k='old'", 1},
        {{}, "[1, 2]", "", 1},
        {{}, "{broken", "", 1},
        // Values are quoted by the bridge; a key that would break the text is left out.
        {{}, R"({"a": "x',b='y", "c,d=e": "1", "f": "2"})", "a='x\\',b=\\'y',f=2", 0},
    };
    for (const Case& c : cases) {
        support::LogCapture log;
        m_view = new LegacyView(&m_listener);
        m_view->setTargetingParams(c.placement);
        loadBanner({{"legacyTargeting", c.legacyTargeting}});
        EXPECT_EQ(network().delegate()->targetingParams(), c.sent) << c.legacyTargeting;
        int errors = 0;
        for (const lang::log::Event& record : log.records)
            errors += record.tag == "Ads/LegacyView" &&
                      record.message.rfind("legacyTargeting parsing failed: ", 0) == 0;
        EXPECT_EQ(errors, c.errors) << c.legacyTargeting;
    }
}

TEST_F(LegacyViewTest, AnExpandedExpandableRefusesToHide) {
    m_view->load({{"type", "otherSDK"}, {"adType", "expandable"}});
    lang::Ptr<::ads::Expandable> expandable = new ::ads::Expandable("p", "z", "");
    m_view->onExpandableRequestCompleted(*expandable, true);
    EXPECT_TRUE(m_view->show());
    m_view->onExpandableWillExpand(*expandable);
    // The refusal leaves no journal entry. After the hidden callback the ad is down, so the last
    // hide() succeeds with nothing more to report.
    EXPECT_FALSE(m_view->hide());
    m_view->onExpandableHidden(*expandable);
    EXPECT_TRUE(m_view->hide());
    EXPECT_EQ(m_journal,
              (std::vector<std::string>{"state READY", "state SHOWN", "state EXPANDING", "state HIDDEN"}));
}

} // namespace
