/*
 * Checks how an ad fetches its description from the service, reads it and reports views and
 * clicks. In the fixture's tests a fetch sends a form to the scripted server, takes the next
 * queued reply, and posts state changes that the listener records once the event queue is
 * processed. What the server received, the ad's state and properties and the captured log are then
 * compared. The rules for numbers are tested on the static reader alone, without a server.
 */
#include "cloud/ads/AdsFixture.h"

#include <cloud/UniqueDeviceIdentifier.h>
#include <cloud/ads/Ad.h>
#include <gtest/gtest.h>
#include <support/LogCapture.h>
#include <thread>
#include <util/JSONNumbers.h>

namespace {

using cloudtest::Reply;
using nimbl::ads::Ad;

/// An ad of the placement "Main Menu" on the scripted cloud, with the states it posted.
class AdFetchTest : public adstest::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // The cache has to be filled before the config is made; otherwise the config could make a
        // request of its own and the call counts of the tests would be off.
        cacheNoGames();
        m_config = std::make_unique<nimbl::ads::Config>(m_identity.get(), 1024, 768);
        m_ad = new Ad("Main Menu", *m_config);
        m_link =
            lang::event::listen(m_ad->STATE_CHANGED, [this](const std::string& placement, Ad::State state) {
                // The state is recorded as its number; the tests see 1 for LOADING, 2 for LOADED
                // and 3 for FAILED.
                m_states.push_back(placement + " " + std::to_string(state));
            });
    }

    void TearDown() override {
        // The listener captures this fixture, so it is unhooked first; then the ad goes before the
        // config it was made with.
        m_link = nullptr;
        m_ad = nullptr;
        m_config.reset();
        AdsFixture::TearDown();
    }

    /// Fetches with `reply` as the service's answer and delivers the posted states.
    void fetchWith(const Reply& reply) {
        // The reply must be queued first, because fetch runs the whole exchange before it returns.
        // The state changes wait in the event queue until process delivers them to the listener.
        m_server.queueServiceReplies({reply});
        m_ad->fetch(0, 0);
        lang::event::process(0);
    }

    std::unique_ptr<nimbl::ads::Config> m_config;
    lang::Ptr<Ad> m_ad;
    lang::Ptr<lang::event::Link> m_link;
    std::vector<std::string> m_states;
};

TEST_F(AdFetchTest, AnObjectWithATypeLoadsItsMembersAsProperties) {
    support::LogCapture log;
    fetchWith({200, R"({"type": "ad", "adDisplaySeconds": "10"})", {}});
    EXPECT_EQ(m_ad->state(), Ad::LOADED);
    EXPECT_EQ(m_ad->properties(),
              (std::map<std::string, std::string>{{"type", "ad"}, {"adDisplaySeconds", "10"}}));
    EXPECT_EQ(m_states, (std::vector<std::string>{"Main Menu 1", "Main Menu 2"}));
    EXPECT_TRUE(log.records.empty());

    const std::vector<cloudtest::Received> calls = m_server.serviceCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/ads/1.0/ad");
    EXPECT_EQ(calls[0].accessToken, "access-1");
    EXPECT_EQ(adstest::formKeys(calls[0].body),
              (std::vector<std::string>{"did", "mn", "sw", "sh", "av", "ia", "ctx"}));
    EXPECT_EQ(adstest::formValue(calls[0].body, "ctx"), "Main%20Menu");

    // Members that are not strings keep their compact JSON text; a size goes out when both are set.
    m_server.queueServiceReplies({{200, R"({"type": "ad", "n": 5, "b": true, "o": {"a": [1, null]}})", {}}});
    m_ad->fetch(320, 50);
    EXPECT_EQ(m_ad->property("n"), "5");
    EXPECT_EQ(m_ad->property("b"), "true");
    EXPECT_EQ(m_ad->property("o"), R"({"a":[1,null]})");
    EXPECT_EQ(adstest::formKeys(m_server.serviceCalls()[1].body),
              (std::vector<std::string>{"did", "mn", "sw", "sh", "av", "ia", "ctx", "vw", "vh"}));
}

TEST_F(AdFetchTest, RepliesWithoutTypeOrNotAnObjectFail) {
    struct Case {
        Reply reply;
        std::map<std::string, std::string> properties;
        std::string logged;
    };
    const Case cases[] = {
        {{200, R"({"nextAvailableSeconds": "300"})", {}}, {{"nextAvailableSeconds", "300"}}, ""},
        {{200, R"([{"type": "ad"}])", {}}, {}, "Main Menu failed: "},
        {{200, "not json", {}}, {}, "Main Menu failed: "},
        {{500, "service down", {}}, {}, "Main Menu failed: service down"},
        // A number the client cannot compute with refuses the whole reply.
        {{200, R"({"type":"ad","adType":"interstitial","contentType":"image","width":"2147483647"})", {}},
         {},
         R"(Main Menu failed: "width" is out of range)"},
    };
    for (const Case& c : cases) {
        support::LogCapture log;
        // The rows share one ad, so this also shows that a failed fetch drops earlier properties:
        // the second row expects none although the first left nextAvailableSeconds.
        m_states.clear();
        fetchWith(c.reply);
        EXPECT_EQ(m_ad->state(), Ad::FAILED) << c.reply.body;
        EXPECT_EQ(m_ad->properties(), c.properties) << c.reply.body;
        // A valid object without a type counts as FAILED but logs nothing and keeps its members as
        // properties; the other rows log one error and keep none.
        if (c.logged.empty()) {
            EXPECT_TRUE(log.records.empty()) << c.reply.body;
        } else {
            ASSERT_EQ(log.records.size(), 1u) << c.reply.body;
            EXPECT_EQ(log.records[0].tag, "Ads/Ad");
            EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
            EXPECT_EQ(log.records[0].message.rfind(c.logged, 0), 0u) << log.records[0].message;
        }
    }
    // Each fetch posts LOADING, then FAILED.
    EXPECT_EQ(m_states, (std::vector<std::string>{"Main Menu 1", "Main Menu 3"}));
}

TEST(AdReplyTest, TheNumbersOfAReplyAreWholeAndInsideTheirBounds) {
    struct Case {
        std::string members; // of the reply, beside "type"
        std::string refusal; // empty when the reply is taken
    };
    // Taken from the class, so the rows at the bound and one above it follow a change of the
    // constant.
    const std::string max = std::to_string(Ad::MAX_SECONDS);
    // A number in text and a JSON number fail differently: "2.5" in quotes is not a number at all,
    // since text may hold just digits after an optional minus, while a bare 2.5 is a number but
    // not a whole one. The bare 10.0 is whole and passes, and "007" is taken despite its zeros.
    // Too many digits for an integer give the range message, not the format one.
    const Case cases[] = {
        // The service writes its numbers as text; JSON numbers are whole numbers too.
        {R"("width": "320", "height": 50, "priority": "-7", "nextAvailableSeconds": "0")", ""},
        {R"("adDisplaySeconds": 10.0, "adDisplayIntervalSeconds": "007", "adDisplayTimes": "0")", ""},
        {R"("width": "16384", "height": 16384, "priority": "2147483647")", ""},
        {R"("nextAvailableSeconds": ")" + max + R"(", "adDisplaySeconds": )" + max, ""},
        {R"("adDisplayTimes": 1000000, "priority": -2147483648)", ""},
        // A time or a count of 0 or less means none.
        {R"("nextAvailableSeconds": "-1", "adDisplaySeconds": -5, "adDisplayIntervalSeconds": "-2147483648")",
         ""},
        {R"("adDisplayTimes": -1)", ""},
        // Text and values the client does not compute with are left alone.
        {R"("adId": "12px", "uiProperties": {"minViewTimeSeconds": 1e300}, "n": -1)", ""},
        {R"("width": "2147483647")", R"("width" is out of range)"},
        {R"("height": "16385")", R"("height" is out of range)"},
        {R"("width": -1)", R"("width" is out of range)"},
        {R"("priority": "2147483648")", R"("priority" is out of range)"},
        {R"("priority": -2147483649)", R"("priority" is out of range)"},
        {R"("nextAvailableSeconds": "-2147483649")", R"("nextAvailableSeconds" is out of range)"},
        {R"("adDisplaySeconds": ")" + std::to_string(Ad::MAX_SECONDS + 1) + "\"",
         R"("adDisplaySeconds" is out of range)"},
        {R"("adDisplayIntervalSeconds": 1e300)", R"("adDisplayIntervalSeconds" is out of range)"},
        {R"("adDisplayTimes": "1000001")", R"("adDisplayTimes" is out of range)"},
        {R"("width": "99999999999999999999")", R"("width" is out of range)"},
        {R"("width": "12px")", R"("width" is missing or not a number)"},
        {R"("width": " 5")", R"("width" is missing or not a number)"},
        {R"("width": "+5")", R"("width" is missing or not a number)"},
        {R"("width": "")", R"("width" is missing or not a number)"},
        {R"("width": "-")", R"("width" is missing or not a number)"},
        {R"("width": "2.5")", R"("width" is missing or not a number)"},
        {R"("width": true)", R"("width" is missing or not a number)"},
        {R"("width": null)", ""},
        {R"("width": 2.5)", R"("width" is not a whole number)"},
    };
    for (const Case& c : cases) {
        const std::string reply = R"({"type": "ad", )" + c.members + "}";
        // Stays empty when readReply returns normally, so the one comparison below catches both a
        // missing refusal and an unexpected one.
        std::string refusal;
        try {
            const std::map<std::string, std::string> properties = Ad::readReply(reply);
            EXPECT_EQ(properties.at("type"), "ad") << reply;
        } catch (const util::BadMember& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal, c.refusal) << reply;
    }
    // A null member is an absent one: the manager takes its default size.
    EXPECT_EQ(Ad::readReply(R"({"type": "ad", "width": null, "link": null})"),
              (std::map<std::string, std::string>{{"type", "ad"}}));
}

TEST_F(AdFetchTest, AFetchWhileOneIsInFlightSendsNothing) {
    // Holding starts before the thread does, so the first request cannot be answered before the
    // second fetch is tried.
    m_server.holdServiceCalls();
    m_server.queueServiceReplies({{200, R"({"type": "ad"})", {}}});
    // fetch blocks until its reply arrives, hence the second thread.
    std::thread first([this] { m_ad->fetch(0, 0); });
    // Once the request has reached the server the first fetch is surely in flight.
    ASSERT_TRUE(m_server.waitForServiceCalls(1));
    EXPECT_EQ(m_ad->state(), Ad::LOADING);
    EXPECT_TRUE(m_ad->properties().empty());
    // Runs while the server still holds its answers and must return on its own; one that sent a
    // request would wait here, ahead of the release.
    m_ad->fetch(0, 0);
    m_server.releaseServiceCalls();
    first.join();
    lang::event::process(0);
    EXPECT_EQ(m_server.serviceCalls().size(), 1u);
    EXPECT_EQ(m_states, (std::vector<std::string>{"Main Menu 1", "Main Menu 2"}));
}

TEST_F(AdFetchTest, TrackingSendsTheIdentifiersOfTheViewOrTheAd) {
    fetchWith({200, R"({"type": "ad", "adId": "ad-7", "linkId": "link-9"})", {}});
    m_ad->sendImpressionVideo(12);
    m_ad->sendClickVideo(40);
    // An empty argument falls back to the ad's own adId; a given one, as in the next line, takes
    // the place of the ad's linkId, link-9.
    m_ad->sendImpressionImage("");
    m_ad->sendClickImage("own-link");
    const std::vector<cloudtest::Received> calls = m_server.serviceCalls();
    ASSERT_EQ(calls.size(), 5u);
    const std::string did = nimbl::UniqueDeviceIdentifier::getIdentifier();
    struct Expected {
        std::string path;
        std::string body;
    };
    const Expected expected[] = {
        {"/ads/1.0/track/video", "ctx=Main%20Menu&did=" + did + "&adId=ad-7&percentComplete=12"},
        {"/ads/1.0/track/link", "ctx=Main%20Menu&did=" + did + "&linkId=link-9&percentComplete=40"},
        {"/ads/1.0/track/image", "ctx=Main%20Menu&did=" + did + "&adId=ad-7"},
        {"/ads/1.0/track/link", "ctx=Main%20Menu&did=" + did + "&linkId=own-link"},
    };
    // calls[0] is the fetch itself, so the tracking calls start at index 1.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i + 1].path, expected[i].path);
        EXPECT_EQ(calls[i + 1].body, expected[i].body);
    }
    EXPECT_EQ(m_ad->state(), Ad::LOADED);
}

TEST_F(AdFetchTest, TrackingWithoutAnIdentifierSendsNothingAndAFailureIsOnlyLogged) {
    support::LogCapture log;
    fetchWith({200, R"({"type": "ad"})", {}});
    m_ad->sendImpressionImage("");
    m_ad->sendImpressionVideo(100);
    // The one call is the fetch: with neither an argument nor an adId there is nothing to
    // identify.
    EXPECT_EQ(m_server.serviceCalls().size(), 1u);

    m_server.queueServiceReplies({{500, "refused", {}}});
    m_ad->sendClickImage("l1");
    // The reply's body becomes the end of the message, and the ad stays LOADED.
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/Ad", "track/link for Main Menu failed: refused"), 1);
    EXPECT_EQ(m_ad->state(), Ad::LOADED);
}

} // namespace
