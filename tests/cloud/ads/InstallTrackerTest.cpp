/*
 * Checks which installed games an ad config reports in its "ia" field and how the tracker behind
 * it comes by them. The tracker takes a game list from the cache or, when that is stale or
 * incomplete, from the server, asks the launcher about the schemes in it and announces a result
 * with UPDATED. Configs share one tracker, whose thread starts its checks from the next frame on,
 * so most tests build a Config, call nextFrame() and then wait with pumpUntil(). Special launcher
 * back ends record the circumstances of the checks, and the last tests call the list reader
 * directly.
 */
#include "cloud/ads/AdsFixture.h"

#include <cloud/CloudServiceException.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cloud/UniqueDeviceIdentifier.h>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <lang/WeakPtr.h>
#include <memory>
#include <mutex>
#include <support/LogCapture.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <util/JSONNumbers.h>

namespace {

using adstest::gameList;
using nimbl::ads::Config;
using nimbl::ads::InstallTracker;

class AdsConfigTest : public adstest::AdsFixture {
protected:
    // The value of "ia" in the form the config would send. "(absent)" keeps a missing field apart
    // from an empty one, which is what a config sends before any game has been found.
    static std::string iaOf(const Config& config) {
        const nimbl::FormData form = config.commonRequestData("p");
        for (const auto& pair : form.pairs())
            if (pair.first == "ia")
                return pair.second;
        return "(absent)";
    }

    // Counts by path, so that other service calls do not disturb the number; each comparison adds
    // 0 or 1.
    size_t gameListCalls() {
        size_t calls = 0;
        for (const cloudtest::Received& call : m_server.serviceCalls())
            calls += call.path == "/ads/1.0/gameList";
        return calls;
    }
};

TEST_F(AdsConfigTest, RefusesAnIdentityWithoutTheAdsService) {
    support::LogCapture log;
    // The reply lists a "collector" service only, so the login below gives an identity that is
    // valid but has no ads service.
    m_server.setConfigReply(
        {200, R"({"services": [{"name": "collector", "url": ")" + m_server.serviceUrl() + R"("}]})", {}});
    lang::Ptr<nimbl::KavrelDeviceIdentity> withoutAds = makeIdentity();
    withoutAds->login();
    // The casts give both entries the same type, which the braced list needs. A null identity must
    // be refused with the same exception as one without the service.
    for (nimbl::Identity* identity : {static_cast<nimbl::Identity*>(nullptr),
                                      static_cast<nimbl::Identity*>(withoutAds.get())}) {
        try {
            Config config(identity, 1024, 768);
            ADD_FAILURE() << "no exception";
        } catch (const nimbl::CloudServiceException& e) {
            EXPECT_STREQ(e.what(), "Ads service not available (for this id)");
        }
    }
    // One error for each of the two refused identities.
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/Config", "Ads service not available (for this id)"),
              2);
}

TEST_F(AdsConfigTest, AFreshCacheGivesTheInstalledGamesWithoutARequest) {
    m_launcher->addInstalledScheme("kartone");
    m_launcher->addInstalledScheme("kartthree");
    // The list has a ttl of 2 and an age of 1, so it is still fresh; with an age of 3, as in the
    // next test, it would be fetched again.
    cacheGameList(gameList({{"name1", "kartone"}, {"name2", "karttwo"}, {"name3", "kartthree"}}, 2), 1);
    Config config(m_identity.get(), 1024, 768);
    const nimbl::FormData form = config.commonRequestData("p");
    std::vector<std::string> keys;
    for (const auto& pair : form.pairs())
        keys.push_back(pair.first);
    // The checks below read the pairs by position, so they depend on this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"did", "mn", "sw", "sh", "av", "ia"}));
    EXPECT_EQ(form.pairs()[0].second, nimbl::UniqueDeviceIdentifier::getIdentifier());
    EXPECT_EQ(form.pairs()[2].second, "1024");
    EXPECT_EQ(form.pairs()[3].second, "768");
    EXPECT_EQ(form.pairs()[4].second, "video=1.1");
    EXPECT_EQ(config.screenWidth(), 1024);
    EXPECT_EQ(config.id(), m_identity.get());
    // The games are looked for on the tracker's thread, from the next frame on.
    nextFrame();
    ASSERT_TRUE(adstest::pumpUntil([&] { return iaOf(config) == "name1,name3"; })) << iaOf(config);
    // The shared tracker is dropped before the requests are counted, so that the count is taken
    // after its work.
    Config::setInstallTracker(nullptr);
    EXPECT_EQ(gameListCalls(), 0u);
}

TEST_F(AdsConfigTest, AStaleCacheServesUntilTheFetchedListReplacesIt) {
    m_launcher->addInstalledScheme("kartone");
    m_launcher->addInstalledScheme("karttwo");
    // "karttwo" is installed but not in this cached list, so "name2" can appear only through the
    // fetched one.
    cacheGameList(gameList({{"name1", "kartone"}}, 2), 3);
    m_server.queueServiceReplies(
        {{200, gameList({{"name1", "kartone"}, {"name2", "karttwo"}}, 5).toString(), {}}});
    // Holding the reply keeps the two updates apart: the first can come only from the cache.
    // Otherwise both might arrive before "ia" is read, and the value "name1" would be missed.
    m_server.holdServiceCalls();
    int updates = 0;
    lang::Ptr<lang::event::Link> link = lang::event::listen(InstallTracker::UPDATED, [&] { ++updates; });
    Config config(m_identity.get(), 1024, 768);
    nextFrame();
    ASSERT_TRUE(adstest::pumpUntil([&] { return updates == 1; }));
    EXPECT_EQ(iaOf(config), "name1");
    m_server.releaseServiceCalls();
    ASSERT_TRUE(adstest::pumpUntil([&] { return updates == 2; }));
    EXPECT_EQ(iaOf(config), "name1,name2");
    ASSERT_EQ(gameListCalls(), 1u);
    EXPECT_EQ(adstest::formKeys(m_server.serviceCalls()[0].body), std::vector<std::string>{"did"});
    const util::JSON stored = cachedGameList();
    EXPECT_EQ(stored.getInt("ttl"), 5);
    // "ts" is the time of storing in seconds since the epoch; the tolerance of 5 allows for the
    // time between storing and this check.
    EXPECT_NEAR(static_cast<double>(stored.getInt64("ts")), static_cast<double>(std::time(nullptr)), 5.0);

    // A second config finds the shared tracker and its current list at once.
    Config second(m_identity.get(), 800, 600);
    EXPECT_EQ(iaOf(second), "name1,name2");
    EXPECT_EQ(gameListCalls(), 1u);
}

TEST_F(AdsConfigTest, AListSentWithoutTtlIsStoredWithATtlOfNoHourSoThatTheNextStartReadsIt) {
    util::JSON withoutTtl = gameList({}, 1);
    withoutTtl.remove("ttl");
    m_server.queueServiceReplies({{200, withoutTtl.toString(), {}}});
    Config config(m_identity.get(), 1024, 768);
    nextFrame();
    // The reply carries no "ts" of its own, so finding one in the cache shows that the reply has
    // been stored.
    ASSERT_TRUE(adstest::pumpUntil([&] { return cachedGameList().has("ts"); }));
    Config::setInstallTracker(nullptr); // the fetch has stored its reply: the thread ends at once
    EXPECT_EQ(cachedGameList().getInt("ttl"), 0);
}

TEST_F(AdsConfigTest, AnIncompleteCacheIsLoggedAndFetchedAgain) {
    support::LogCapture log;
    util::JSON withoutTtl = gameList({}, 1);
    withoutTtl.remove("ttl");
    // The age of 0 would make this copy fresh, so it is the missing "ttl" alone that leads to the
    // fetch.
    cacheGameList(withoutTtl, 0);
    m_server.queueServiceReplies({{200, gameList({}, 1).toString(), {}}});
    Config config(m_identity.get(), 1024, 768);
    nextFrame();
    // The cached copy has no "ttl", so one appears only when the fetched list has replaced it.
    ASSERT_TRUE(adstest::pumpUntil([&] { return cachedGameList().has("ttl"); }));
    Config::setInstallTracker(nullptr); // the fetch has stored its reply: the thread ends at once
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Ads/InstallTracker",
                        "Failed to read tracked apps: \"ttl\" is missing"),
              1)
        << (log.records.empty() ? "" : log.records[0].message);
    EXPECT_EQ(gameListCalls(), 1u);
}

TEST_F(AdsConfigTest, TheLastConfigEndsTheTrackerWithoutWaitingForItsReply) {
    // The application's end: its ad config and its identity go while the shared tracker's fetch waits for a
    // reply that does not come. The fetch is cancelled; until the tracker's thread has ended, the identity
    // it reads stays.
    m_server.holdServiceCalls();
    // A weak pointer watches the identity without keeping it alive.
    const lang::WeakPtr<nimbl::KavrelDeviceIdentity> identity = m_identity;
    auto config = std::make_unique<Config>(m_identity.get(), 1024, 768);
    auto second = std::make_unique<Config>(m_identity.get(), 1024, 768);
    // With the fixture's reference gone, the identity lives on only through those who still use
    // it, which the checks of the weak pointer rely on.
    m_identity = nullptr;
    nextFrame();
    // Waits until the request has reached the server, so that the configs end while a fetch is
    // really under way.
    ASSERT_TRUE(m_server.waitForServiceCalls(1));
    config.reset();
    EXPECT_TRUE(identity.lock()) << "the fetch goes on for the second config";
    const auto start = std::chrono::steady_clock::now();
    // The reply is released only further down, so an end that waited for it could not return
    // within the two seconds.
    second.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(identity.lock()) << "the identity goes with the tracker";
    m_server.releaseServiceCalls();
    EXPECT_EQ(gameListCalls(), 1u);
}

/// A launcher back end whose checks wait until they are allowed, and which notes the thread of each check
/// and whether another thread could take the registry meanwhile.
class GatedLauncherBackend : public pf::RecordingLauncherBackend {
public:
    // Runs in three steps: a helper thread tries to take the registry, the outcome and the calling
    // thread are noted, and the call then blocks until allow(). If the caller held the registry
    // lock, the helper could not finish and the wait would run out, which leaves registryWasFree()
    // false.
    bool canOpen(const std::string& url) override {
        // Detached, so that a lock held here would fail the test rather than hang it. It tells once its
        // accessor has ended, so that none of the accessor's work runs unordered with the process's end.
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> registryTaken = taken->get_future();
        // The promise is shared with the helper because the helper may outlive this call when the
        // wait runs out.
        std::thread([taken] {
            { util::RegistryAccessor accessor; }
            taken->set_value();
        }).detach();
        const bool registryFree =
            registryTaken.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Noted before the wait, so that a test can see that a check has begun while it is still
        // held.
        m_threads.push_back(std::this_thread::get_id());
        // Once false it stays false, so a single check made under the lock is enough to fail the
        // test.
        m_registryFree = m_registryFree && registryFree;
        // Waiting gives up m_mutex, so the test's thread can call threads() and allow() meanwhile.
        m_allowed.wait(lock, [this] { return m_allowing; });
        return RecordingLauncherBackend::canOpen(url);
    }

    // Opens the gate for good: m_allowing is never set back, so later checks pass without waiting.
    void allow() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_allowing = true;
        m_allowed.notify_all();
    }

    // Returns a copy made under the lock, as the tracker's thread may still be adding to the list.
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

    bool registryWasFree() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_registryFree;
    }

private:
    // Guards the flags and the list below, which the checking thread and the test's thread share.
    std::mutex m_mutex;
    std::condition_variable m_allowed;
    bool m_allowing = false;
    bool m_registryFree = true;
    std::vector<std::thread::id> m_threads;
};

TEST_F(AdsConfigTest, TheGamesAreLookedForOnTheTrackersThreadOutsideTheRegistryLock) {
    auto gate = std::make_shared<GatedLauncherBackend>();
    // Game 7 is among the first 64 of the 100 and is the only one installed, so the finished list
    // is exactly "name7".
    gate->addInstalledScheme("scheme7");
    pf::Launcher::setBackend(gate);
    std::vector<std::pair<std::string, std::string>> games;
    for (int i = 0; i < 100; ++i)
        games.emplace_back("name" + std::to_string(i), "scheme" + std::to_string(i));
    cacheGameList(gameList(games, 2), 1);
    support::LogCapture log;
    int updates = 0;
    lang::Ptr<lang::event::Link> link = lang::event::listen(InstallTracker::UPDATED, [&] { ++updates; });

    // The config does not wait for the checks, nor does the frame while the first one waits.
    Config config(m_identity.get(), 1024, 768);
    // Empty rather than "(absent)": the field is sent even while no check has finished.
    EXPECT_EQ(iaOf(config), "");
    nextFrame();
    EXPECT_EQ(iaOf(config), "");
    gate->allow();
    ASSERT_TRUE(adstest::pumpUntil([&] { return updates == 1; }));
    EXPECT_EQ(iaOf(config), "name7");
    const std::vector<std::thread::id> threads = gate->threads();
    // One entry is noted for each check, so the size shows that the games past the limit were not
    // asked about at all.
    EXPECT_EQ(threads.size(), static_cast<size_t>(InstallTracker::MAX_GAMES));
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);
    EXPECT_TRUE(gate->registryWasFree());
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Ads/InstallTracker",
                        "The game list names 100 games; only the first 64 are looked for"),
              1);
    EXPECT_EQ(gameListCalls(), 0u);
}

TEST_F(AdsConfigTest, ACancelledTrackerEndsAfterTheCheckItIsMaking) {
    auto gate = std::make_shared<GatedLauncherBackend>();
    pf::Launcher::setBackend(gate);
    cacheGameList(gameList({{"name1", "one"}, {"name2", "two"}}, 1), 0);
    int updates = 0;
    lang::Ptr<lang::event::Link> link = lang::event::listen(InstallTracker::UPDATED, [&] { ++updates; });
    // Made directly rather than through a Config, so that the test can cancel it and choose when
    // to let go of it.
    lang::Ptr<InstallTracker> tracker = new InstallTracker(m_identity.get());
    nextFrame();
    // Waits for the first check to enter the gate, so that cancel() meets the tracker in the
    // middle of a check and not before its start.
    while (gate->threads().empty())
        std::this_thread::yield();
    // Must come before allow(): with the gate open first, the thread could reach the second game
    // before it was cancelled.
    tracker->cancel();
    gate->allow();
    tracker = nullptr;
    // Runs what the tracker may have queued, so that an update published in spite of the cancel
    // would be counted.
    lang::event::process(0);
    EXPECT_EQ(gate->threads().size(), 1u) << "the second game is not looked for";
    EXPECT_EQ(updates, 0) << "a cancelled tracker publishes no list";
}

/// A launcher back end that notes the nice value of the thread of each check.
class PriorityNotingLauncherBackend : public pf::RecordingLauncherBackend {
public:
    bool canOpen(const std::string& url) override {
        // getpriority() can return -1 as a real value, so an error shows only in errno, which has
        // to be cleared beforehand.
        errno = 0;
        // On Linux, nice values belong to threads, and passing the thread id instead of the
        // process id reads the value of the calling thread.
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // -100 lies outside the nice range of -20 to 19, so a failed call cannot pass for a
            // real value.
            m_nices.push_back(errno == 0 ? nice : -100);
        }
        return RecordingLauncherBackend::canOpen(url);
    }

    std::vector<int> nices() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nices;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_nices;
};

TEST_F(AdsConfigTest, TheGamesAreLookedForFromTheNextFrameOnAtTheLowestPriority) {
    auto noting = std::make_shared<PriorityNotingLauncherBackend>();
    noting->addInstalledScheme("kartone");
    pf::Launcher::setBackend(noting);
    cacheGameList(gameList({{"name1", "kartone"}, {"name2", "karttwo"}}, 2), 1);

    // A config that ends with the frame that made it leaves the games alone.
    std::make_unique<Config>(m_identity.get(), 1024, 768).reset();
    nextFrame();
    // Here the timeout is the expected outcome, so it is short: each such check costs its full 0.2
    // seconds.
    EXPECT_FALSE(adstest::pumpUntil([&] { return !noting->nices().empty(); }, 0.2));

    Config config(m_identity.get(), 1024, 768);
    // The rest of the frame drains its events without ageing them: still no check.
    EXPECT_FALSE(adstest::pumpUntil([&] { return !noting->nices().empty(); }, 0.2));
    nextFrame();
    ASSERT_TRUE(adstest::pumpUntil([&] { return iaOf(config) == "name1"; }));
    // One entry for each of the two games; 19 is the weakest priority Linux has.
    EXPECT_EQ(noting->nices(), (std::vector<int>{19, 19}));
    EXPECT_EQ(gameListCalls(), 0u);
}

TEST_F(AdsConfigTest, ABadReplyIsNeitherStoredNorUsed) {
    m_launcher->addInstalledScheme("kartone");
    const util::JSON stored = gameList({{"name1", "kartone"}}, 1);
    // With a ttl of 1 and an age of 0 the cache is fresh, so the tracker sends no request of its
    // own and the three queued replies are left for the direct calls below.
    cacheGameList(stored, 0);
    util::JSON incomplete = gameList({{"name1", "kartone"}, {"name2", "karttwo"}}, 1);
    incomplete["game_1"].remove("scheme");
    // Three ways to fail: a game without its scheme, valid JSON that is not an object, and a
    // server error.
    m_server.queueServiceReplies({{200, incomplete.toString(), {}}, {200, "[1, 2]", {}}, {500, "down", {}}});
    lang::Ptr<InstallTracker> tracker = new InstallTracker(m_identity.get());
    nextFrame();
    ASSERT_TRUE(adstest::pumpUntil([&] { return tracker->appsList() == "name1"; }));
    support::LogCapture log;
    // Called on the test's own thread, so each fetch has ended when the call returns and no
    // pumping is needed.
    for (int run = 0; run < 3; ++run)
        tracker->fetchTrackedApps(m_identity.get());
    EXPECT_EQ(tracker->appsList(), "name1");
    EXPECT_EQ(gameListCalls(), 3u);
    util::JSON kept = cachedGameList();
    // Caching added "ts" to the list, so it is removed before the comparison with the original.
    kept.remove("ts");
    EXPECT_EQ(kept, stored);
    int failures = 0;
    // rfind() from position 0 can match only at the start, so this tests for the prefix whatever
    // reason follows it.
    for (const lang::log::Event& record : log.records)
        failures += record.tag == "Ads/InstallTracker" &&
                    record.message.rfind("Failed to fetch tracked apps: ", 0) == 0;
    EXPECT_EQ(failures, 3);
}

TEST_F(AdsConfigTest, AGameListItsSchemaRefusesNamesTheMember) {
    // A change that spoils one member of a good reply, and the message that must name that member.
    struct Case {
        std::function<void(util::JSON&)> spoil;
        std::string message;
    };
    // A null member counts as missing. Games are numbered from 0, so a "gameCount" of 3 with two
    // games present fails at "game_2". Members inside a game are named with their path, as in
    // "game_0.name".
    const Case cases[] = {
        {[](util::JSON& reply) { reply.remove("gameCount"); }, "\"gameCount\" is missing"},
        {[](util::JSON& reply) { reply["gameCount"] = util::JSON(); }, "\"gameCount\" is missing"},
        {[](util::JSON& reply) { reply["gameCount"] = -1; }, "\"gameCount\" is out of range"},
        {[](util::JSON& reply) { reply["gameCount"] = 1.5; }, "\"gameCount\" is not a whole number"},
        {[](util::JSON& reply) { reply["gameCount"] = 3; }, "\"game_2\" is missing"},
        {[](util::JSON& reply) { reply["game_1"] = util::JSON(); }, "\"game_1\" is missing"},
        {[](util::JSON& reply) { reply["game_1"] = "one"; }, "\"game_1\" is not an object"},
        {[](util::JSON& reply) { reply["game_0"].remove("name"); }, "\"game_0.name\" is missing"},
        {[](util::JSON& reply) { reply["game_1"]["scheme"] = util::JSON(); }, "\"game_1.scheme\" is missing"},
        {[](util::JSON& reply) { reply["game_1"]["scheme"] = 7; }, "\"game_1.scheme\" is not a string"},
        {[](util::JSON& reply) { reply["ttl"] = -1; }, "\"ttl\" is out of range"},
        {[](util::JSON& reply) { reply["ttl"] = InstallTracker::MAX_TTL_HOURS + 1; },
         "\"ttl\" is out of range"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one spoiled member does not carry over into the next.
        util::JSON reply = gameList({{"name1", "one"}, {"name2", "two"}}, 1);
        c.spoil(reply);
        try {
            InstallTracker::installedGames(reply);
            ADD_FAILURE() << "no exception for " << reply.toString();
        } catch (const util::BadMember& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << reply.toString();
        }
    }
    // Without "ttl" a reply is taken; its stored copy is not fresh
    // (AnIncompleteCacheIsLoggedAndFetchedAgain).
    util::JSON withoutTtl = gameList({{"name1", "one"}}, 1);
    withoutTtl.remove("ttl");
    // The list is empty because this test installs no scheme, not because the reply was refused; a
    // refusal would throw.
    EXPECT_EQ(InstallTracker::installedGames(withoutTtl), "");
}

TEST_F(AdsConfigTest, ListsTheInstalledGamesInReplyOrder) {
    m_launcher->addInstalledScheme("one");
    m_launcher->addInstalledScheme("three");
    struct Case {
        std::vector<std::pair<std::string, std::string>> games;
        std::string list;
    };
    // The third case reverses the games and expects "name3,name1": the order comes from the reply,
    // not from the names or from the order of installing. Games that are not found leave no empty
    // place between the commas.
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
