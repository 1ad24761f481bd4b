#include "cloud/ads/AdsFixture.h"

#include <cloud/CloudServiceException.h>
#include <cloud/UniqueDeviceIdentifier.h>
#include <gtest/gtest.h>
#include <lang/WeakPtr.h>
#include <memory>
#include <support/LogCapture.h>

namespace {

using adstest::gameList;
using nimbl::ads::Config;
using nimbl::ads::InstallTracker;

class AdsConfigTest : public adstest::AdsFixture {
protected:
    static std::string iaOf(const Config& config) {
        const nimbl::FormData form = config.commonRequestData("p");
        for (const auto& pair : form.pairs())
            if (pair.first == "ia")
                return pair.second;
        return "(absent)";
    }

    size_t gameListCalls() {
        size_t calls = 0;
        for (const cloudtest::Received& call : m_server.serviceCalls())
            calls += call.path == "/ads/1.0/gameList";
        return calls;
    }
};

TEST_F(AdsConfigTest, RefusesAnIdentityWithoutTheAdsService) {
    support::LogCapture log;
    m_server.setConfigReply({200, R"({"services": [{"name": "collector", "url": ")" + m_server.serviceUrl() + R"("}]})", {}});
    lang::Ptr<nimbl::KavrelDeviceIdentity> withoutAds = makeIdentity();
    withoutAds->login();
    for (nimbl::Identity* identity : {static_cast<nimbl::Identity*>(nullptr),
                                      static_cast<nimbl::Identity*>(withoutAds.get())}) {
        try {
            Config config(identity, 1024, 768);
            ADD_FAILURE() << "no exception";
        } catch (const nimbl::CloudServiceException& e) {
            EXPECT_STREQ(e.what(), "Ads service not available (for this id)");
        }
    }
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/Config", "Ads service not available (for this id)"), 2);
}

TEST_F(AdsConfigTest, AFreshCacheGivesTheInstalledGamesWithoutARequest) {
    m_launcher->addInstalledScheme("kartone");
    m_launcher->addInstalledScheme("kartthree");
    cacheGameList(gameList({{"name1", "kartone"}, {"name2", "karttwo"}, {"name3", "kartthree"}}, 2), 1);
    Config config(m_identity.get(), 1024, 768);
    const nimbl::FormData form = config.commonRequestData("p");
    std::vector<std::string> keys;
    for (const auto& pair : form.pairs())
        keys.push_back(pair.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"did", "mn", "sw", "sh", "av", "ia"}));
    EXPECT_EQ(form.pairs()[0].second, nimbl::UniqueDeviceIdentifier::getIdentifier());
    EXPECT_EQ(form.pairs()[2].second, "1024");
    EXPECT_EQ(form.pairs()[3].second, "768");
    EXPECT_EQ(form.pairs()[4].second, "video=1.1");
    EXPECT_EQ(iaOf(config), "name1,name3");
    EXPECT_EQ(config.screenWidth(), 1024);
    EXPECT_EQ(config.id(), m_identity.get());
    Config::setInstallTracker(nullptr);
    EXPECT_EQ(gameListCalls(), 0u);
}

TEST_F(AdsConfigTest, AStaleCacheServesUntilTheFetchedListReplacesIt) {
    m_launcher->addInstalledScheme("kartone");
    m_launcher->addInstalledScheme("karttwo");
    cacheGameList(gameList({{"name1", "kartone"}}, 2), 3);
    m_server.queueServiceReplies({{200, gameList({{"name1", "kartone"}, {"name2", "karttwo"}}, 5).toString(), {}}});
    bool updated = false;
    lang::Ptr<lang::event::Link> link = lang::event::listen(InstallTracker::UPDATED, [&] { updated = true; });
    Config config(m_identity.get(), 1024, 768);
    EXPECT_EQ(iaOf(config), "name1");
    ASSERT_TRUE(adstest::pumpUntil([&] { return updated; }));
    EXPECT_EQ(iaOf(config), "name1,name2");
    ASSERT_EQ(gameListCalls(), 1u);
    EXPECT_EQ(adstest::formKeys(m_server.serviceCalls()[0].body), std::vector<std::string>{"did"});
    const util::JSON stored = cachedGameList();
    EXPECT_EQ(stored.getInt("ttl"), 5);
    EXPECT_NEAR(static_cast<double>(stored.getInt64("ts")), static_cast<double>(std::time(nullptr)), 5.0);

    // A second config finds the shared tracker and its current list at once.
    Config second(m_identity.get(), 800, 600);
    EXPECT_EQ(iaOf(second), "name1,name2");
    EXPECT_EQ(gameListCalls(), 1u);
}

TEST_F(AdsConfigTest, AnIncompleteCacheIsLoggedAndFetchedAgain) {
    support::LogCapture log;
    util::JSON withoutTtl = gameList({}, 1);
    withoutTtl.remove("ttl");
    cacheGameList(withoutTtl, 0);
    m_server.queueServiceReplies({{200, gameList({}, 1).toString(), {}}});
    Config config(m_identity.get(), 1024, 768);
    Config::setInstallTracker(nullptr); // waits for the fetch
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Ads/InstallTracker",
                        "Failed to read tracked apps: Key \"ttl\" not found"),
              1)
        << (log.records.empty() ? "" : log.records[0].message);
    EXPECT_EQ(gameListCalls(), 1u);
    EXPECT_TRUE(cachedGameList().has("ttl"));
}

TEST_F(AdsConfigTest, AFetchOutlivingTheCallersIdentityStillUsesIt) {
    // The application's end: its ad config and its identity go while the shared tracker's fetch waits for
    // the reply; the tracker lives on, and so must the identity its fetch reads.
    m_launcher->addInstalledScheme("kartone");
    m_server.queueServiceReplies({{200, gameList({{"name1", "kartone"}}, 1).toString(), {}}});
    m_server.holdServiceCalls();
    const lang::WeakPtr<nimbl::KavrelDeviceIdentity> identity = m_identity;
    std::make_unique<Config>(m_identity.get(), 1024, 768).reset();
    m_identity = nullptr;
    EXPECT_TRUE(identity.lock()) << "the running fetch holds the identity";
    m_server.releaseServiceCalls();
    Config::setInstallTracker(nullptr); // waits for the fetch
    EXPECT_FALSE(identity.lock()) << "the identity goes with the tracker";
    EXPECT_EQ(gameListCalls(), 1u);
    EXPECT_TRUE(cachedGameList().has("game_0")) << "the fetch succeeded";
}

TEST_F(AdsConfigTest, ABadReplyIsNeitherStoredNorUsed) {
    support::LogCapture log;
    m_launcher->addInstalledScheme("kartone");
    const util::JSON stale = gameList({{"name1", "kartone"}}, 1);
    cacheGameList(stale, 2);
    util::JSON incomplete = gameList({{"name1", "kartone"}, {"name2", "karttwo"}}, 1);
    incomplete["game_1"].remove("scheme");
    m_server.queueServiceReplies({{200, incomplete.toString(), {}}, {200, "[1, 2]", {}}, {500, "down", {}}});
    for (int run = 0; run < 3; ++run) {
        lang::Ptr<InstallTracker> tracker = new InstallTracker(m_identity.get());
        tracker = nullptr;
    }
    EXPECT_EQ(gameListCalls(), 3u);
    util::JSON stored = cachedGameList();
    stored.remove("ts");
    EXPECT_EQ(stored, gameList({{"name1", "kartone"}}, 1));
    int failures = 0;
    for (const lang::log::Event& record : log.records)
        failures += record.tag == "Ads/InstallTracker" &&
                    record.message.rfind("Failed to fetch tracked apps: ", 0) == 0;
    EXPECT_EQ(failures, 3);
}

TEST_F(AdsConfigTest, ListsTheInstalledGamesInReplyOrder) {
    m_launcher->addInstalledScheme("one");
    m_launcher->addInstalledScheme("three");
    struct Case {
        std::vector<std::pair<std::string, std::string>> games;
        std::string list;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"name1", "one"}, {"name2", "two"}, {"name3", "three"}}, "name1,name3"},
        {{{"name3", "three"}, {"name1", "one"}}, "name3,name1"},
        {{{"name2", "two"}, {"bad", "no scheme"}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallTracker::installedGames(gameList(c.games, 1)), c.list);
}

} // namespace
