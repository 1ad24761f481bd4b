// Text from the cloud's replies reaches the log bounded, and printed, escaped and on one line.

#include "cloud/ads/AdsFixture.h"
#include "cloud/ads/RecordingAdParts.h"

#include <ads/HeadlessMediationPackage.h>
#include <cloud/CloudServiceException.h>
#include <cloud/ads/Ad.h>
#include <cloud/ads/LegacyView.h>
#include <functional>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <support/LogCapture.h>
#include <support/LogLineCheck.h>
#include <util/Settings.h>

namespace {

using support::expectFit;
using support::HOSTILE_JSON;
using support::HUGE_KEY;
using support::logged;

/// A logged-in identity on the scripted cloud, and the ads of its placement "Main Menu".
class CloudOutsideTextTest : public adstest::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // Replies up to a few megabytes are read, so that a megabyte key reaches the readers.
        util::Settings::instance().set("jsonReplyLimitBytes", std::to_string(std::size_t{4} << 20));
    }

    /// Logs a fresh identity in while the cloud answers the configuration with `config`.
    void loginWith(const std::string& config) {
        m_server.setConfigReply({200, config, {}});
        lang::Ptr<nimbl::KavrelDeviceIdentity> identity = makeIdentity();
        try {
            identity->login();
        } catch (const nimbl::CloudServiceException&) {
        }
    }

    /// Fetches an ad of "Main Menu" while the ad service answers `reply`.
    void fetchAdWith(const std::string& reply) {
        cacheNoGames();
        nimbl::ads::Config config(m_identity.get(), 1024, 768);
        lang::Ptr<nimbl::ads::Ad> ad = new nimbl::ads::Ad("Main Menu", config);
        m_server.queueServiceReplies({{200, reply, {}}});
        ad->fetch(0, 0);
        lang::event::process(0);
    }
};

TEST_F(CloudOutsideTextTest, TheCloudsRepliesReachTheLogEscapedBoundedAndOnOneLine) {
    struct Case {
        const char* what;
        std::function<void()> feed;
        /// Words of the record that shows the text.
        std::string shown;
    };
    const std::string httpService = R"({"services": [{"name": ")" + HOSTILE_JSON + HUGE_KEY +
                                    R"(", "url": "http://cloud.example/"}, {"name": "ads", "url": ")" +
                                    m_server.serviceUrl() + "\"}]}";
    const std::string badParameter = R"({"services": [{"name": "ads", "url": ")" + m_server.serviceUrl() +
                                     R"(", "parameters": {")" + HOSTILE_JSON + HUGE_KEY + R"(": [1]}}]})";
    const Case cases[] = {
        {"a service whose address is not https", [&] { loginWith(httpService); }, "Service \""},
        {"a parameter the configuration refuses, named by its key", [&] { loginWith(badParameter); },
         "Service configuration fetch failed: "},
        {"an ad reply that is not JSON", [&] { fetchAdWith("{\"type\": " + support::HOSTILE_TEXT + "}"); },
         "Main Menu failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::LogCapture log;
        c.feed();
        EXPECT_TRUE(logged(log, c.shown));
        expectFit(log);
    }
}

/// A legacy view over the headless mediation package, as the ad manager makes one for another network's ad.
class LegacyViewOutsideTextTest : public ::testing::Test {
protected:
    void SetUp() override { ::ads::MediationPackage::install(m_package); }

    void TearDown() override {
        m_view = nullptr;
        lang::event::clearEvents();
        ::ads::MediationPackage::install(nullptr);
    }

    std::shared_ptr<::ads::HeadlessMediationPackage> m_package =
        std::make_shared<::ads::HeadlessMediationPackage>();
    std::vector<std::string> m_journal;
    adstest::RecordingViewListener m_listener{m_journal};
    lang::Ptr<nimbl::ads::LegacyView> m_view = new nimbl::ads::LegacyView(&m_listener);
};

TEST_F(LegacyViewOutsideTextTest, AnAdsTextReachesTheLogEscapedBoundedAndOnOneLine) {
    struct Case {
        const char* what;
        nimbl::ads::View::Properties properties;
        std::string shown;
    };
    const Case cases[] = {
        {"an unknown adType",
         {{"type", "otherSDK"}, {"adType", support::HOSTILE_TEXT + HUGE_KEY}},
         "Failed to create legacy view, unknown adType "},
        {"targeting that is not JSON",
         {{"type", "otherSDK"},
          {"adType", "banner"},
          {"legacyTargeting", "{\"a\": " + support::HOSTILE_TEXT + "}"}},
         "legacyTargeting parsing failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::LogCapture log;
        m_view = new nimbl::ads::LegacyView(&m_listener);
        m_view->load(c.properties);
        EXPECT_TRUE(logged(log, c.shown));
        expectFit(log);
    }
}

} // namespace
