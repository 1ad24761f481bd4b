/*
 * Plays videos through a VideoPlayer on a simulated back end and checks what its listener is told
 * and what its overlay shows. The usual path is load, show, then one round of the event queue that
 * lets the load end and the playback start; the end comes from the video's length, a skip, a
 * stall, a failure or a hide. Time passes only through playFor, which moves a fake clock and the
 * event queue together. The back end and the clock are set for the whole process, so the fixture
 * installs them before each test and removes them afterwards. The last tests use the overlay's
 * parts without a player.
 */
#include "io/RootsFixture.h"

#include <cloud/ads/AdsUtils.h>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/SimulatedVideoBackend.h>
#include <cloud/ads/VideoPlayer.h>
#include <cloud/ads/VideoOverlay.h>
#include <cloud/ads/VideoPlayerController.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <limits>
#include <support/LogCapture.h>

namespace {

using nimbl::ads::SimulatedVideoBackend;
using nimbl::ads::VideoPlayer;

// Kept outside the fixture because videoTestClock is a free function and cannot reach a test's
// members. SetUp puts it back to the same start for each test.
std::int64_t s_videoTestMillis = 0;

std::int64_t videoTestClock() {
    return s_videoTestMillis;
}

/// Lets `seconds` pass, one second per frame, on the overlay's clock and in the event queue.
void playFor(int seconds) {
    for (int i = 0; i < seconds; ++i) {
        // The clock moves before the events run, so whatever is due in this frame already sees the
        // new time. Both steps must stand for the same second: 1000 ms here, 1.0f there.
        s_videoTestMillis += 1000;
        lang::event::process(1.0f);
    }
}

class EndRecorder : public VideoPlayer::Listener {
public:
    void onVideoEnded(VideoPlayer&, const std::string& id, bool failed, float percent) override {
        EXPECT_TRUE(id.empty());
        // The cast drops the fraction, so entries read like "ended 25" or "failed 50".
        ends.push_back(std::string(failed ? "failed " : "ended ") +
                       std::to_string(static_cast<int>(percent)));
    }
    void onCustomControlClicked(VideoPlayer&, const std::string&, const std::string& control,
                                float percent) override {
        // Clicks go into the same list as the ends, so their order relative to each other is kept.
        ends.push_back(control + " " + std::to_string(static_cast<int>(percent)));
    }
    std::vector<std::string> ends;
};

/// A player on the simulated back end (a video of 20 s unless a test says otherwise), a file-cache folder of
/// the test's own and a fake clock for the overlay.
class VideoPlayerTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        // Writing a file through std::ofstream creates no folders, so the ad cache has to exist
        // before a test puts a clip into it.
        std::filesystem::create_directories(cache(nimbl::ads::ContentCache::s_cacheRoot));
        s_videoTestMillis = 1000000;
        nimbl::ads::AdsUtils::setClock(&videoTestClock);
        m_video->setDuration(20);
        // The test keeps its own pointer to the back end, through which it holds loads, causes
        // stalls and asks what is on screen.
        VideoPlayer::setBackend(m_video);
        m_player = new VideoPlayer;
        m_player->addListener(&m_listener);
    }

    void TearDown() override {
        // The player goes first, while its back end, the fake clock and the listener are still
        // there. The event queue is cleared last, which also drops anything queued during the
        // steps before.
        m_player = nullptr;
        VideoPlayer::setBackend(nullptr);
        nimbl::ads::AdsUtils::setClock(nullptr);
        lang::event::clearEvents();
    }

    /// Loads a web video, shows it and lets the load end.
    void startVideo() {
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(m_player->load("https://ads.example/clip.mp4"));
        m_player->show();
        // A round of zero seconds lets the load end without any playing time passing, so the
        // shares played start from 0.
        lang::event::process(0);
        ASSERT_TRUE(m_video->isPlaying());
    }

    // Dereferences the controller's overlay without a check; the tests that call it choose the
    // OVERLAY mode first.
    const nimbl::ads::VideoOverlay& overlay() { return *m_player->controller().overlay(); }

    std::shared_ptr<SimulatedVideoBackend> m_video = std::make_shared<SimulatedVideoBackend>();
    EndRecorder m_listener;
    lang::Ptr<VideoPlayer> m_player;
};

TEST_F(VideoPlayerTest, PlaysWebUrlsAndFilesOfTheAdCacheOnly) {
    const std::string cached = cache("kavrelAdsCache/clip.mp4");
    std::ofstream(cached) << "video";
    // This file really exists, so the "../" case below is refused for where its path leads, not
    // because nothing is there.
    std::ofstream(cache("secret.mp4")) << "video";
    struct Case {
        std::string path;
        bool accepted;
        std::string error;
    };
    // The "../" path begins with the cache folder's name but leads out of it, so comparing the
    // start of the path would not be enough. A relative or empty path fails with a message of its
    // own.
    const Case cases[] = {
        {"https://ads.example/clip.mp4", true, ""},
        {"http://ads.example/clip.mp4", true, ""},
        {cached, true, ""},
        {cache("kavrelAdsCache/../secret.mp4"), false,
         "Refused to play a file outside the ad cache"},
        {"/etc/passwd", false, "Refused to play a file outside the ad cache"},
        {"file:///etc/passwd", false, "Refused to play a URL that is not http or https"},
        {"clip.mp4", false, "Failed to create an NSURL for the given resource"},
        {"", false, "Failed to create an NSURL for the given resource"},
    };
    for (const Case& c : cases) {
        // A new player for each case, because one that has accepted a load refuses the next while
        // that video is loading or playing.
        m_player = new VideoPlayer;
        support::LogCapture log;
        EXPECT_EQ(m_player->load(c.path), c.accepted) << c.path;
        if (!c.error.empty()) {
            EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/VideoPlayer", c.error), 1) << c.path;
        }
    }
    m_player = new VideoPlayer;
    ASSERT_TRUE(m_player->load(cached));
    EXPECT_EQ(m_video->mediaUrl(), "file://" + cached);
}

TEST_F(VideoPlayerTest, LoadsOneVideoAtATimeAndShowsOnlyWhatItLoads) {
    support::LogCapture log;
    m_player->show();
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/VideoPlayer", "Show without load"), 1);
    EXPECT_FALSE(m_video->isOnScreen());

    // Loads now stay pending until finishLoad or failLoad, so the state in between can be
    // examined.
    m_video->holdLoads(true);
    EXPECT_TRUE(m_player->load("https://ads.example/a.mp4"));
    EXPECT_FALSE(m_player->load("https://ads.example/b.mp4"));
    // Shown while loading: the spinner turns and the video starts once loaded.
    m_player->show();
    EXPECT_TRUE(m_video->isOnScreen());
    EXPECT_TRUE(m_player->controller().isSpinning());
    EXPECT_FALSE(m_video->isPlaying());
    m_video->finishLoad();
    EXPECT_TRUE(m_video->isPlaying());
    EXPECT_FALSE(m_player->controller().isSpinning());
    // Refused again now that the first video plays, not only while it loads, and the back end
    // keeps the first URL.
    EXPECT_FALSE(m_player->load("https://ads.example/b.mp4"));
    EXPECT_EQ(m_video->mediaUrl(), "https://ads.example/a.mp4");

    // A failed load ends the shown player with failed true, and the next load is accepted.
    m_player->hide();
    EXPECT_TRUE(m_player->load("https://ads.example/c.mp4"));
    m_player->show();
    m_video->failLoad();
    // A single entry: the hide above signalled nothing, and the failed load counts 0 percent
    // because nothing had played.
    EXPECT_EQ(m_listener.ends, std::vector<std::string>{"failed 0"});
    EXPECT_TRUE(m_player->load("https://ads.example/d.mp4"));
}

TEST_F(VideoPlayerTest, EveryWayAPlaybackEndsIsSignalledWithTheSharePlayed) {
    struct Case {
        const char* name;
        std::function<void(SimulatedVideoBackend&, VideoPlayer&)> end;
        std::vector<std::string> signalled;
    };
    // Shares are taken of the 20 s video: 5 s give 25, 10 s give 50, 2 s give 10. A plain hide
    // signals nothing.
    const Case cases[] = {
        {"the end", [](SimulatedVideoBackend&, VideoPlayer&) { playFor(20); }, {"ended 100"}},
        {"a skip at a quarter",
         [](SimulatedVideoBackend&, VideoPlayer& player) {
             playFor(5);
             player.controller().overlay()->skipTapped();
         },
         {"ended 25"}},
        {"a stall",
         [](SimulatedVideoBackend& video, VideoPlayer&) {
             playFor(10);
             video.stall();
         },
         {"failed 50"}},
        {"a playback failure",
         [](SimulatedVideoBackend& video, VideoPlayer&) {
             playFor(2);
             video.failPlayback();
         },
         {"failed 10"}},
        {"a hide", [](SimulatedVideoBackend&, VideoPlayer& player) { player.hide(); }, {}},
    };
    for (const Case& c : cases) {
        m_listener.ends.clear();
        m_player->setUIMode(VideoPlayer::OVERLAY, "");
        startVideo();
        c.end(*m_video, *m_player);
        EXPECT_EQ(m_listener.ends, c.signalled) << c.name;
        EXPECT_FALSE(m_video->isOnScreen()) << c.name;
        // Back at IDLE, which is what lets startVideo load again on the same player in the next
        // case.
        EXPECT_EQ(m_player->controller().loadState(), nimbl::ads::VideoPlayerController::IDLE) << c.name;
        // Runs on for longer than the whole video, so a timer or event left over from the ended
        // playback would add a second signal here.
        playFor(30);
        EXPECT_EQ(m_listener.ends, c.signalled) << c.name;
    }
}

TEST_F(VideoPlayerTest, AStallWhileTheApplicationIsInactiveIsNoEnd) {
    startVideo();
    // Must come before the stall: the same stall in an active application ends the playback as
    // failed, as the table above shows.
    m_player->controller().appDeactivated();
    m_video->stall();
    EXPECT_TRUE(m_listener.ends.empty());
    m_player->controller().appActivated();
    // Becoming active again resumes the video without a new load or show.
    EXPECT_TRUE(m_video->isPlaying());
}

TEST_F(VideoPlayerTest, ACloseDuringATransitionHappensWhenItEnds) {
    m_video->holdTransitions(true);
    ASSERT_TRUE(m_player->load("https://ads.example/clip.mp4"));
    // Ends the load first, so only the transition of the show is still pending when the hide
    // comes.
    lang::event::process(0);
    m_player->show();
    m_player->hide();
    // The hide is remembered but not carried out, since the show's transition is still under way.
    EXPECT_TRUE(m_player->controller().isPresented());
    // Ends the show's transition, upon which the remembered hide starts one of its own; the second
    // endTransition below finishes that and takes the video off the screen.
    m_video->endTransition();
    EXPECT_FALSE(m_player->controller().isPresented());
    m_video->endTransition();
    EXPECT_FALSE(m_video->isOnScreen());
    // Unlike the plain hide in the table above, this one is signalled, with 0 percent because no
    // time has passed.
    EXPECT_EQ(m_listener.ends, std::vector<std::string>{"ended 0"});
}

TEST_F(VideoPlayerTest, ALinkTapIsSignalledAndLeavesTheVideoPlaying) {
    m_player->setUIMode(VideoPlayer::OVERLAY, "");
    startVideo();
    playFor(8);
    m_player->controller().overlay()->linkTapped();
    // 8 of 20 seconds are 40 percent. The tap is the only entry, so the playback has not ended.
    EXPECT_EQ(m_listener.ends, std::vector<std::string>{"link 40"});
    EXPECT_TRUE(m_video->isPlaying());
}

TEST_F(VideoPlayerTest, TheSkipCountdownFollowsTheOverlaysProperties) {
    struct Case {
        std::string properties;
        int duration;
        std::vector<std::string> seconds; // per second from the start: the countdown, "skip" or "-"
    };
    // The countdown starts from the smaller of the minimum and the video's length: 5 on a 3 s
    // video starts at 3, and 86400 on 30 s starts at 30. A refused value means no countdown, so
    // the skip button is there at once. 4294967299 is 2^32 + 3 and would count from 3 if cut to 32
    // bits. With userClosable false neither label nor button appears.
    const Case cases[] = {
        {R"({"minViewTimeSeconds": 5})", 30, {"5", "4", "3", "2", "1", "skip", "skip"}},
        {R"({"minViewTimeSeconds": 5})", 3, {"3", "2", "1"}},
        {R"({"minViewTimeSeconds": 0})", 30, {"skip", "skip"}},
        {R"({"userClosable": false, "minViewTimeSeconds": 5})", 30, {"-", "-", "-", "-", "-", "-", "-"}},
        {R"({"minViewTimeSeconds": "five"})", 30, {"skip"}},
        {"not json", 30, {"skip"}},
        // Whole seconds up to a day, 0 or less for none; any other number is refused whole, not cut to its
        // low bits.
        {R"({"minViewTimeSeconds": 86400})", 30, {"30", "29"}},
        {R"({"minViewTimeSeconds": 86401})", 30, {"skip"}},
        {R"({"minViewTimeSeconds": 4294967299})", 30, {"skip"}},
        {R"({"minViewTimeSeconds": 1e300})", 30, {"skip"}},
        {R"({"minViewTimeSeconds": -3})", 30, {"skip", "skip"}},
        {R"({"userClosable": false, "minViewTimeSeconds": -3})", 30, {"-", "-"}},
        {R"({"minViewTimeSeconds": -2147483649})", 30, {"skip"}},
    };
    for (const Case& c : cases) {
        m_video->setDuration(c.duration);
        m_player->setUIMode(VideoPlayer::OVERLAY, c.properties);
        startVideo();
        std::vector<std::string> seen;
        for (std::size_t second = 0; second < c.seconds.size(); ++second) {
            // No time passes before the first reading, so seconds[0] is what shows right at the
            // start.
            if (second > 0)
                playFor(1);
            const nimbl::ads::VideoOverlay& shown = overlay();
            // Label and button may not show together; the reading below looks at the label first
            // and would otherwise miss the button.
            EXPECT_FALSE(!shown.skipLabel().hidden && !shown.skipButton().hidden);
            seen.push_back(!shown.skipLabel().hidden    ? shown.skipText()
                           : !shown.skipButton().hidden ? "skip"
                                                        : "-");
        }
        EXPECT_EQ(seen, c.seconds) << c.properties << " on " << c.duration << " s";
        // Returns the player to idle so that the next case can load on it.
        m_player->hide();
    }
}

TEST_F(VideoPlayerTest, ALongCountdownEndsFifteenSecondsAfterTheStart) {
    m_video->setDuration(90);
    m_player->setUIMode(VideoPlayer::OVERLAY, R"({"minViewTimeSeconds": 60})");
    startVideo();
    playFor(14);
    // 60 - 14 leaves 46. One second later the countdown stops short and the button takes the
    // label's place, although 45 seconds of the minimum remain.
    EXPECT_EQ(overlay().skipText(), "46");
    EXPECT_TRUE(overlay().skipButton().hidden);
    playFor(1);
    EXPECT_FALSE(overlay().skipButton().hidden);
    EXPECT_TRUE(overlay().skipLabel().hidden);
}

TEST_F(VideoPlayerTest, TheLinkButtonStaysHiddenWhileTheLastPropertiesThatNamedItDisableIt) {
    // The order matters, as one player goes through all steps. The third step does not name
    // linkDisabled, so the true of the second still holds; only an explicit false brings the
    // button back.
    const std::pair<std::string, bool> steps[] = {
        {"", true}, // this player's first properties: shown
        {R"({"linkDisabled": true})", false},
        {R"({"minViewTimeSeconds": 1})", false},
        {R"({"linkDisabled": false})", true},
    };
    for (const auto& step : steps) {
        m_player->setUIMode(VideoPlayer::OVERLAY, step.first);
        startVideo();
        EXPECT_EQ(!overlay().linkButton().hidden, step.second) << step.first;
        m_player->hide();
    }
}

TEST_F(VideoPlayerTest, TapsSlideTheProgressBarInAndOutWhileTheVideoPlays) {
    m_player->setUIMode(VideoPlayer::OVERLAY, "");
    startVideo();
    // The hidden bar sits at y 768. The first tap moves it up to 727, and the second must bring it
    // back to exactly this value.
    const float hiddenY = overlay().progressView().frame().y;
    EXPECT_FLOAT_EQ(hiddenY, 768);
    m_player->controller().tapped();
    EXPECT_TRUE(overlay().isProgressShown());
    EXPECT_FALSE(overlay().progressView().isHidden());
    EXPECT_FLOAT_EQ(overlay().progressView().frame().y, 768 - 41);
    m_player->controller().tapped();
    EXPECT_FLOAT_EQ(overlay().progressView().frame().y, hiddenY);

    // The second tap has hidden the bar, yet it keeps up with the video: after 5 of 20 seconds 15
    // are left and the progress is 0.25.
    playFor(5);
    EXPECT_EQ(overlay().progressView().text(), "0:15");
    EXPECT_FLOAT_EQ(overlay().progressView().progress(), 0.25f);
}

TEST_F(VideoPlayerTest, TheSkipButtonIsOfferedAtOnceAfterTheLinkWasOpened) {
    m_player->setUIMode(VideoPlayer::OVERLAY, R"({"minViewTimeSeconds": 10})");
    startVideo();
    m_player->controller().overlay()->linkTapped();
    // Opening the link does not offer the skip by itself; the button appears only once the player
    // has been covered. No time passes in this test, so the countdown of 10 cannot be what reveals
    // it.
    EXPECT_TRUE(overlay().skipButton().hidden);
    // A browser over the player covers it, which pauses the video; it resumes on return.
    m_player->controller().viewWillDisappear();
    m_player->controller().viewDidDisappear();
    EXPECT_FALSE(m_video->isPlaying());
    EXPECT_FALSE(overlay().skipButton().hidden);
    // The will and did calls come in pairs, in the order a view goes and comes back; the playing
    // state is checked after each pair.
    m_player->controller().viewWillAppear();
    m_player->controller().viewDidAppear();
    EXPECT_TRUE(m_video->isPlaying());
}

TEST_F(VideoPlayerTest, TheRemainingTimeShowsMinutesAndSeconds) {
    // 75 is 1 * 60 + 15. Negative values show as zero, and whole hours are dropped: 3599 gives
    // 59:59, while 3600 is back at 0:00.
    const std::pair<int, std::string> cases[] = {{75, "1:15"}, {0, "0:00"}, {-3, "0:00"}, {3600, "0:00"},
                                                 {3599, "59:59"}};
    nimbl::ads::VideoProgressView progress;
    for (const auto& c : cases) {
        progress.setElapsedTime(c.first);
        EXPECT_EQ(progress.text(), c.second) << c.first;
    }
}

TEST_F(VideoPlayerTest, TheOverlayTakesTheTimesOfAVideoOfAnyLength) {
    // The remaining time is held to the int range: a video longer than that shows the int's last second.
    struct Case {
        double duration;
        double elapsed;
        std::string remaining;
    };
    // 90 - 15 leaves 75, shown as 1:15. 1e300 is held to 2147483647, which is 596523 whole hours
    // and 847 seconds, hence 14:07. A negative, infinite or undefined remainder must end as 0:00,
    // because converting such a double straight to int is undefined behaviour.
    const Case cases[] = {
        {90, 15, "1:15"},
        {1e300, 0, "14:07"},
        {-1e300, 0, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "0:00"},
        {30, std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const Case& c : cases) {
        // The overlay is driven directly in the order of a playback: properties, start, then an
        // update with the elapsed time before the duration.
        nimbl::ads::VideoOverlay overlay;
        overlay.setProperties(R"({"minViewTimeSeconds": 5})");
        overlay.onStart(c.duration);
        overlay.onUpdate(c.elapsed, c.duration);
        EXPECT_EQ(overlay.progressView().text(), c.remaining) << c.duration << " " << c.elapsed;
    }
}

} // namespace
