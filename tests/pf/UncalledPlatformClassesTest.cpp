/*
 * Plays the platform's part for three classes: a location manager, a video player and a game
 * center delegate. Tests call the callbacks a device would make, such as didUpdateLocation or
 * movieLoadStateChanged, and compare the strings that recording listeners collected. The player's
 * time limits run as deferred calls on the lang::event queue, which moves here by calls to
 * advance, so a wait of a hundred seconds takes no real time. That queue is shared by the process,
 * and the player's fixture empties it after each test.
 */
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <pf/GameCenterDelegate.h>
#include <pf/LocationManager.h>
#include <pf/ZMVideoPlayerDelegate.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

/// Runs the deferred calls over `seconds` of fake time, a tenth of a second at a time.
void advance(float seconds) {
    // Half a step is added so that a product just below a whole number is not cut down: 19.5
    // seconds give 195 steps. Small steps let a timer that was set by another timer run in its
    // turn. Tenths add up inexactly, so the tests look at least half a second away from a limit.
    for (int step = 0; step < static_cast<int>(seconds * 10 + 0.5f); ++step) {
        lang::event::process(0.1f);
    }
}

class LocationRecorder : public pf::LocationListener {
public:
    void onLocationDenied() override { calls.push_back("denied"); }
    void onLocationChanged(const pf::GeoCoordinate& c) override {
        // std::to_string prints six decimals, so 1.5 becomes "1.500000".
        calls.push_back("changed " + std::to_string(c.latitude));
    }
    void onRegionEntered(const pf::LocationRegion& r) override {
        calls.push_back("entered " + std::to_string(r.identifier));
    }
    void onRegionExited(const pf::LocationRegion& r) override {
        calls.push_back("exited " + std::to_string(r.identifier));
    }
    std::vector<std::string> calls;
};

TEST(LocationManagerTest, AccuracyLevelsAndDistanceFilters) {
    struct Case {
        int level;
        double accuracy;
    };
    // Levels outside 0 to 2 fall back to 100, the accuracy a new manager has.
    const Case cases[] = {{0, 1000}, {1, 100}, {2, pf::LocationManager::ACCURACY_BEST}, {3, 100}, {-1, 100}};
    pf::LocationManager manager;
    EXPECT_DOUBLE_EQ(manager.platformManager().desiredAccuracy, 100);
    EXPECT_DOUBLE_EQ(manager.platformManager().distanceFilter, 100);
    for (const Case& c : cases) {
        manager.setAccuracy(c.level);
        EXPECT_DOUBLE_EQ(manager.platformManager().desiredAccuracy, c.accuracy) << c.level;
    }
    // A distance of 0.5 turns the filter off, while 1 is taken as it is.
    manager.setDistanceFilter(0.5f);
    EXPECT_DOUBLE_EQ(manager.platformManager().distanceFilter, pf::LocationManager::DISTANCE_FILTER_NONE);
    manager.setDistanceFilter(1);
    EXPECT_DOUBLE_EQ(manager.platformManager().distanceFilter, 1);
}

TEST(LocationManagerTest, ReportsReachTheOwnersListenersAndDenialStops) {
    pf::LocationImpl owner;
    LocationRecorder first;
    LocationRecorder second;
    owner.listeners = {&first, &second};
    pf::LocationManager manager(10, 2, &owner);
    manager.startUpdating();
    manager.didUpdateLocation({1.5, 2.5});
    EXPECT_EQ(manager.getStatus(), 1);
    EXPECT_DOUBLE_EQ(manager.currentLocation()->longitude, 2.5);
    // This error code resets the status to 0 but leaves updates running and tells no listener; the
    // denial below stops them.
    manager.didFailWithError(0, "transient");
    EXPECT_EQ(manager.getStatus(), 0);
    EXPECT_TRUE(manager.platformManager().updating);
    support::LogCapture log;
    manager.didFailWithError(pf::LocationManager::ERROR_DENIED, "denied");
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "", "Error: denied"), 1);
    EXPECT_FALSE(manager.platformManager().updating);
    manager.didEnterRegion(pf::LocationManager::toCLRegion({7, 1, 2, 30}));
    // An identifier that is not a number comes out as 0, hence "exited 0".
    manager.didExitRegion({"x", 0, 0, 1, 0});
    const std::vector<std::string> expected = {"changed 1.500000", "denied", "entered 7", "exited 0"};
    EXPECT_EQ(first.calls, expected);
    EXPECT_EQ(second.calls, expected);
}

TEST(LocationManagerTest, RegionsConvertBothWaysAndAreMonitoredWithHundredMetres) {
    const pf::LocationManager::PlatformRegion region =
        pf::LocationManager::toCLRegion({-42, 48.5, 2.25, 150});
    EXPECT_EQ(region.identifier, "-42");
    EXPECT_DOUBLE_EQ(region.radius, 150);
    // The fraction is cut off, not rounded: 99.9 becomes 99.
    const pf::LocationRegion back = pf::LocationManager::toRegion({"17", 1, 2, 99.9, 0});
    EXPECT_EQ(back.identifier, 17);
    EXPECT_EQ(back.radius, 99);
    // A radius beyond 32 bits stops at the largest value; a plain conversion of 1e12 would be
    // undefined.
    EXPECT_EQ(pf::LocationManager::toRegion({"99999999999", 0, 0, 1e12, 0}).radius, INT32_MAX);

    support::LogCapture log;
    pf::LocationManager manager;
    manager.startMonitoringForRegions({{1, 0, 0, 10}, {2, 0, 0, 20}});
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_INFO, "", "startMonitoringForRegions: number of regions to monitor: 2"),
        1);
    EXPECT_EQ(manager.numOfMonitoredRegions(), 2);
    // The accuracy is 100 although the region's radius is 10.
    EXPECT_DOUBLE_EQ(manager.platformManager().monitoredRegions[0].accuracy, 100);
    manager.stopMonitoringAllRegions();
    EXPECT_EQ(manager.numOfMonitoredRegions(), 0);
    EXPECT_EQ(pf::LocationManager::maxNumOfMonitoredRegions(), 20);
    EXPECT_TRUE(pf::LocationManager::isGpsAvailable());
}

class Owner : public pf::VideoPlayerImplBase {
public:
    void onPlayingStarted() override { calls.push_back("started"); }
    void onEnded(int reason, double, double) override { calls.push_back("ended " + std::to_string(reason)); }
    void onClosePressed() override { calls.push_back("close"); }
    void onExtraButtonPressed(const std::string& id) override { calls.push_back("button " + id); }
    std::vector<std::string> calls;
};

class VideoPlayerTest : public ::testing::Test {
protected:
    // A deferred call left by one test must not run in the next, where its player is gone.
    void TearDown() override { lang::event::clearEvents(); }
    Owner m_owner;
};

TEST_F(VideoPlayerTest, ABundleMovieThatDoesNotExistEndsAtOnceWithReasonSix) {
    pf::ZMVideoPlayerDelegate player(&m_owner);
    EXPECT_EQ(player.closeButtonTitle(), "x");
    // The "file:" prefix is looked up in the bundle, and the owner hears of the failure before the
    // call returns.
    player.playMovieAtURL("file:missing.mp4", &m_owner, false);
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"ended 6"});
    EXPECT_EQ(player.player(), nullptr);
    player.playMovieAtURL("file:../../etc/passwd", &m_owner, false);
    EXPECT_EQ(m_owner.calls, (std::vector<std::string>{"ended 6", "ended 6"}));
    // Long enough for a load limit to fire, had one been started.
    advance(100);
    EXPECT_EQ(m_owner.calls.size(), 2u);
}

TEST_F(VideoPlayerTest, ANetworkMovieIsRetriedOnceWithFortySecondsThenEndsWithReasonFour) {
    pf::ZMVideoPlayerDelegate player(&m_owner);
    player.playMovieAtURL("https://example.org/movie.mp4", &m_owner, true);
    ASSERT_NE(player.player(), nullptr);
    EXPECT_TRUE(player.player()->fullScreenControls);
    // The first limit lies at about 20 seconds: nothing at 19.5, one retry by 20.5. The retry gets
    // 40 more, so it ends near 60: nothing at 59.5, the end by 61.
    advance(19.5f);
    EXPECT_EQ(player.playbackRetries(), 0);
    advance(1);
    EXPECT_EQ(player.playbackRetries(), 1);
    ASSERT_NE(player.player(), nullptr);
    EXPECT_EQ(player.player()->url, "https://example.org/movie.mp4");
    advance(39);
    EXPECT_TRUE(m_owner.calls.empty());
    advance(1.5f);
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"ended 4"});
    EXPECT_EQ(player.player(), nullptr);
}

TEST_F(VideoPlayerTest, AMovieThatLoadsStartsPlayingOncePerLoad) {
    pf::ZMVideoPlayerDelegate player(&m_owner);
    player.playMovieAtURL("https://example.org/movie.mp4", &m_owner, false);
    player.movieLoadStateChanged(pf::ZMVideoPlayerDelegate::LOAD_PLAYABLE |
                                 pf::ZMVideoPlayerDelegate::LOAD_PLAYTHROUGH_OK);
    // Load states arrive as combined bits and may come more than once; a second playable state
    // must not report a second start.
    player.movieLoadStateChanged(pf::ZMVideoPlayerDelegate::LOAD_PLAYTHROUGH_OK);
    EXPECT_FALSE(player.isWaitingForLoad());
    EXPECT_TRUE(player.player()->playing);
    // Passes both load limits, which must have been called off by the load.
    advance(100);
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"started"});
}

TEST_F(VideoPlayerTest, FinishReasonsMapToEndReasons) {
    struct Case {
        int finish;
        const char* domain;
        int code;
        const char* ended;
    };
    // For a playback error, the domain and the code together decide: -1009 gives reason 4 in
    // MediaPlayerErrorDomain and 6 in the other domain.
    const Case cases[] = {
        {pf::ZMVideoPlayerDelegate::FINISH_PLAYBACK_ENDED, "", 0, "ended 0"},
        {pf::ZMVideoPlayerDelegate::FINISH_USER_EXITED, "", 0, "ended 2"},
        {pf::ZMVideoPlayerDelegate::FINISH_PLAYBACK_ERROR, "MediaPlayerErrorDomain", -1009, "ended 4"},
        {pf::ZMVideoPlayerDelegate::FINISH_PLAYBACK_ERROR, "MediaPlayerErrorDomain", -1000, "ended 6"},
        {pf::ZMVideoPlayerDelegate::FINISH_PLAYBACK_ERROR, "OtherDomain", -1009, "ended 6"},
    };
    for (const Case& c : cases) {
        Owner owner;
        pf::ZMVideoPlayerDelegate player(&owner);
        player.playMovieAtURL("https://example.org/movie.mp4", &owner, false);
        player.moviePlaybackFinished(c.finish, c.domain, c.code);
        EXPECT_EQ(owner.calls, std::vector<std::string>{c.ended}) << c.finish << " " << c.code;
    }
}

TEST_F(VideoPlayerTest, OverlayButtonsHideAfterEightSecondsFirstAndFiveAfter) {
    pf::ZMVideoPlayerDelegate player(&m_owner, 480, 320);
    player.addExtraButtonWithIdentifier("buy", "buy.png", pf::ZMVideoPlayerDelegate::BUTTON_RIGHT, 100, 40);
    const pf::ExtraButton& button = *player.extraButtons()[0];
    // A right-hand button keeps 10 from the edge, 480 - 100 - 10 = 370, and is centred in height,
    // (320 - 40) / 2 = 140.
    EXPECT_FLOAT_EQ(button.x(), 370);
    EXPECT_FLOAT_EQ(button.y(), 140);
    player.playMovieAtURL("https://example.org/movie.mp4", &m_owner, false);
    player.movieLoadStateChanged(pf::ZMVideoPlayerDelegate::LOAD_PLAYTHROUGH_OK);
    EXPECT_TRUE(button.isVisible());
    // The first stretch is 8 seconds: still shown at 7.5, gone by 8.5. After a tap it is 5: shown
    // at 4.5, gone by 5.5.
    advance(7.5f);
    EXPECT_TRUE(button.isVisible());
    advance(1);
    EXPECT_FALSE(button.isVisible());
    EXPECT_FLOAT_EQ(button.lastFadeSeconds(), 0.5f);

    player.singleTap();
    EXPECT_TRUE(button.isVisible());
    advance(4.5f);
    EXPECT_TRUE(button.isVisible());
    advance(1);
    EXPECT_FALSE(button.isVisible());

    // Paused, the timer stops; playing again, it starts over.
    player.singleTap();
    player.moviePlaybackStateChanged(false);
    advance(20);
    EXPECT_TRUE(button.isVisible());
    // The press comes by index; the owner is told the identifier.
    player.extraButtonPressed(0);
    EXPECT_EQ(m_owner.calls.back(), "button buy");
}

TEST_F(VideoPlayerTest, BecomingActiveReplaysAMovieWhoseLoadWasLost) {
    const lang::event::Event<void(bool)> activate;
    pf::ZMVideoPlayerDelegate::setActivationEvent(activate);
    pf::ZMVideoPlayerDelegate player(&m_owner);
    player.playMovieAtURL("https://example.org/movie.mp4", &m_owner, false);
    // The movie has not loaded yet, so activation prepares it again: the count goes from 1 to 2.
    lang::event::call(activate, true);
    EXPECT_EQ(player.player()->prepareCount, 2);
    player.closePlayer();
    EXPECT_EQ(player.player(), nullptr);
    lang::event::call(activate, true); // no longer observed once closed
    EXPECT_EQ(player.player(), nullptr);
    // Closing by code stayed silent; the button is what the owner hears of.
    player.closeButtonClicked();
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"close"});
}

class Sheets : public pf::GameCenterListener {
public:
    void onGameCenterViewWillAppear() override { calls.push_back("appear"); }
    void onGameCenterViewDismissed() override { calls.push_back("dismissed"); }
    std::vector<std::string> calls;
};

TEST(GameCenterDelegateTest, TheLeaderboardKeepsTheUsersLastChoice) {
    Sheets listener;
    pf::GameCenterDelegate delegate(&listener);
    EXPECT_EQ(delegate.timeScope(), pf::GameCenterDelegate::TIME_SCOPE_ALL_TIME);
    delegate.showLeaderboard();
    EXPECT_EQ(delegate.presentedSheet(), pf::GameCenterDelegate::SHEET_LEADERBOARD);
    // The finish callback carries the category and time scope chosen in the sheet, and the next
    // leaderboard opens with them.
    delegate.leaderboardViewControllerDidFinish("laps", pf::GameCenterDelegate::TIME_SCOPE_WEEK);
    delegate.showLeaderboard();
    EXPECT_EQ(delegate.presentedCategory(), "laps");
    EXPECT_EQ(delegate.presentedTimeScope(), pf::GameCenterDelegate::TIME_SCOPE_WEEK);
    delegate.leaderboardViewControllerDidFinish("laps", pf::GameCenterDelegate::TIME_SCOPE_WEEK);
    delegate.showAchievements();
    delegate.achievementViewControllerDidFinish();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"appear", "dismissed", "appear", "dismissed",
                                                        "appear", "dismissed"}));
}

} // namespace
