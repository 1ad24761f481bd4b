/*
 * Drives a video ad view from load to the end of playback and compares the listener's journal,
 * entry by entry, with what is expected. Ads that may be cached are really downloaded from the
 * loopback server, so those tests pump events until READY is written; playback runs on the
 * simulated back end, where tests move time on by passing seconds to the event queue. The fixture
 * shares one cache, journal and back end between the views of a test, and installs the back end
 * before it makes a view.
 */
#include "cloud/ads/EventPump.h"
#include "cloud/ads/RecordingAdParts.h"
#include "io/RootsFixture.h"
#include "net/LoopbackServer.h"

#include <cloud/ads/ContentCache.h>
#include <cloud/ads/SimulatedVideoBackend.h>
#include <cloud/ads/VideoPlayerController.h>
#include <cloud/ads/VideoView.h>
#include <gtest/gtest.h>
#include <io/CacheFileSystem.h>
#include <support/LogCapture.h>

namespace {

using nimbl::ads::VideoView;
using nimbl::ads::View;

/// A video view over a content cache that downloads from a loopback server, playing on the simulated
/// back end (videos of 20 s).
class VideoViewTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        // The body repeats the captured path, so "/media/clip.mp4" is answered with "video
        // clip.mp4" and each name gives different content.
        m_media.server().Get(R"(/media/(.*))", [](const httplib::Request& request,
                                                  httplib::Response& response) {
            response.set_content("video " + request.matches[1].str(), "video/mp4");
        });
        m_media.start();
        m_video->setDuration(20);
        nimbl::ads::VideoPlayer::setBackend(m_video);
        m_view = new VideoView(&m_listener, m_cache.get());
    }

    void TearDown() override {
        // The view was built with a plain pointer to the cache, so it is let go first.
        m_view = nullptr;
        m_cache = nullptr;
        nimbl::ads::VideoPlayer::setBackend(nullptr);
        // The event queue is shared by the whole program; events left in it would reach the next
        // test.
        lang::event::clearEvents();
    }

    // Numbers and booleans in these properties are texts too, such as "1" or "false". Without
    // "cacheable" the ad goes through the cache.
    View::Properties videoAd(const std::string& name) const {
        return {{"type", "ad"},
                {"adType", "interstitial"},
                {"contentType", "video"},
                {"content", m_media.url("/media/" + name + ".mp4")}};
    }

    /// Waits until the journal holds `entry`.
    bool waitFor(const std::string& entry) {
        // The whole journal is searched, so an older equal entry ends the wait at once. Clear the
        // journal before waiting for a second "state READY".
        return adstest::pumpUntil([&] { return std::count(m_journal.begin(), m_journal.end(), entry) > 0; });
    }

    /// The overlay properties the player got.
    const nimbl::ads::VideoOverlay& overlay() { return *m_view->player()->controller().overlay(); }

    nettest::LoopbackServer m_media;
    std::shared_ptr<nimbl::ads::SimulatedVideoBackend> m_video =
        std::make_shared<nimbl::ads::SimulatedVideoBackend>();
    lang::Ptr<nimbl::ads::ContentCache> m_cache = new nimbl::ads::ContentCache;
    // Declared before the listener that writes into it, so that it is also destroyed after it.
    std::vector<std::string> m_journal;
    adstest::RecordingViewListener m_listener{m_journal};
    lang::Ptr<VideoView> m_view;
};

TEST_F(VideoViewTest, TakesOnlyInterstitialVideos) {
    // The refused rows each differ from the accepted one in a single property, so each shows that
    // this property alone decides.
    const std::pair<View::Properties, bool> cases[] = {
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "video"}}, true},
        {{{"type", "ad"}, {"adType", "banner"}, {"contentType", "video"}}, false},
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "image"}}, false},
        {{{"adType", "interstitial"}, {"contentType", "video"}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoView::canHandle(c.first), c.second);
}

TEST_F(VideoViewTest, AnAdThatMayNotBeCachedIsReadyAtOnceAndPlaysItsUrl) {
    View::Properties ad = videoAd("live");
    ad["cacheable"] = "false";
    // No events are pumped after this: READY has to be reported inside load itself.
    m_view->load(ad);
    EXPECT_EQ(m_journal, std::vector<std::string>{"state READY"});
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_TRUE(m_view->show());
    EXPECT_EQ(m_video->mediaUrl(), ad["content"]);
    EXPECT_TRUE(io::CacheFileSystem::enumerate(nimbl::ads::ContentCache::s_cacheRoot, "", 1, false).empty());
}

TEST_F(VideoViewTest, ACachedAdIsReadyOnlyOnceItsOwnFileIsThere) {
    m_view->load(videoAd("clip"));
    EXPECT_TRUE(m_view->isLoading());
    EXPECT_TRUE(m_journal.empty());
    // The event carries a URL. Success for another file must leave this view waiting, or it would
    // show a file that is not there yet.
    lang::event::post(m_cache->CONTENT_READY, m_media.url("/media/other.mp4"), true);
    lang::event::process(0);
    EXPECT_TRUE(m_journal.empty());
    ASSERT_TRUE(waitFor("state READY"));
    EXPECT_FALSE(m_view->isLoading());

    EXPECT_TRUE(m_view->show());
    EXPECT_EQ(m_video->mediaUrl(), "file://" + m_cache->get(videoAd("clip")["content"]));
    // A view already on screen refuses a second show and adds nothing to the journal.
    EXPECT_FALSE(m_view->show());
    EXPECT_EQ(m_journal, (std::vector<std::string>{"state READY", "state SHOWN"}));
}

TEST_F(VideoViewTest, PlaybackEndsAndLinkTapsBecomeReports) {
    View::Properties ad = videoAd("clip");
    ad["link"] = "https://shop.example/";
    ad["linkEmbeddable"] = "true";
    ad["uiProperties"] = R"({"minViewTimeSeconds": 3})";
    m_view->load(ad);
    ASSERT_TRUE(waitFor("state READY"));
    EXPECT_EQ(overlay().skipCountdownSeconds(), 3);
    EXPECT_FALSE(overlay().isLinkDisabled());
    m_journal.clear();

    // A link tap at 40.6 % is reported as 41; playback goes on.
    m_video->setDuration(500);
    ASSERT_TRUE(m_view->show());
    // A step of zero seconds runs queued events without using up playback time, so the loop below
    // counts exact seconds.
    lang::event::process(0);
    // 203 of 500 seconds is 40.6 %, chosen because cutting off the fraction would give 40 instead
    // of 41.
    for (int second = 0; second < 203; ++second)
        lang::event::process(1.0f);
    m_view->player()->controller().overlay()->linkTapped();
    EXPECT_TRUE(m_video->isPlaying());
    // A skip halfway.
    for (int second = 203; second < 250; ++second)
        lang::event::process(1.0f);
    // Now 250 of 500 seconds have played, hence the 50. HIDDEN is reported before the percentage.
    m_view->player()->controller().overlay()->skipTapped();
    EXPECT_EQ(m_journal, (std::vector<std::string>{"state SHOWN", "video link 41",
                                                   "open https://shop.example/ embeddable", "state HIDDEN",
                                                   "video displayed 50"}));

    // A hide while the video plays: HIDDEN once, no end report.
    m_journal.clear();
    ASSERT_TRUE(m_view->show());
    lang::event::process(0);
    EXPECT_TRUE(m_view->hide());
    // Hiding a hidden view still returns true, but is not reported again.
    EXPECT_TRUE(m_view->hide());
    EXPECT_EQ(m_journal, (std::vector<std::string>{"state SHOWN", "state HIDDEN"}));
}

TEST_F(VideoViewTest, WithoutALinkTheOverlayOffersNone) {
    struct Case {
        std::string ui;
        bool linkDisabled;
        int countdown;
        int errors;
    };
    // An ad without a link disables the overlay's link, unless its uiProperties are refused: then
    // the overlay keeps false and 0, and one error is logged. A null member counts as absent, not
    // as an error.
    const Case cases[] = {
        {"", true, 0, 0},
        {R"({"minViewTimeSeconds": 4})", true, 4, 0},
        {"[1]", false, 0, 1},
        {"{broken", false, 0, 1},
        // One member its schema refuses refuses the whole text: no countdown either.
        {R"({"minViewTimeSeconds": 4, "linkDisabled": "no"})", false, 0, 1},
        {R"({"minViewTimeSeconds": 4, "userClosable": 1})", false, 0, 1},
        {R"({"minViewTimeSeconds": 4.5})", false, 0, 1},
        {R"({"minViewTimeSeconds": null})", true, 0, 0},
    };
    for (const Case& c : cases) {
        support::LogCapture log;
        m_view = new VideoView(&m_listener, m_cache.get());
        View::Properties ad = videoAd("clip");
        // Without the cache the player has its overlay as soon as load returns, so no case has to
        // wait.
        ad["cacheable"] = "false";
        if (!c.ui.empty())
            ad["uiProperties"] = c.ui;
        m_view->load(ad);
        EXPECT_EQ(overlay().isLinkDisabled(), c.linkDisabled) << c.ui;
        EXPECT_EQ(overlay().skipCountdownSeconds(), c.countdown) << c.ui;
        // Each matching record adds 1; rfind from position 0 tests whether the message starts with
        // the text.
        int errors = 0;
        for (const lang::log::Event& record : log.records)
            errors +=
                record.tag == "Ads/VideoView" && record.message.rfind("Error parsing uiProperties: ", 0) == 0;
        EXPECT_EQ(errors, c.errors) << c.ui;
    }
}

TEST_F(VideoViewTest, TheLastAllowedPlaybackReleasesTheCachedFile) {
    View::Properties ad = videoAd("once");
    ad["adDisplayTimes"] = "1";
    m_view->load(ad);
    ASSERT_TRUE(waitFor("state READY"));
    ASSERT_TRUE(m_view->show());
    lang::event::process(0);
    // Twenty steps of one second play the whole 20 s video, which is reported as 100.
    for (int second = 0; second < 20; ++second)
        lang::event::process(1.0f);
    EXPECT_EQ(m_journal.back(), "video displayed 100");
    EXPECT_FALSE(m_view->show());
    // An empty path means the cache no longer has the file.
    EXPECT_TRUE(m_cache->get(ad["content"]).empty());
}

TEST_F(VideoViewTest, AFileThatVanishedIsDownloadedAgainBeforeItIsShown) {
    const View::Properties ad = videoAd("gone");
    m_view->load(ad);
    ASSERT_TRUE(waitFor("state READY"));
    // The file is deleted behind the view's back, after it reported READY. The next show has to
    // notice this itself and start a new load.
    io::CacheFileSystem::remove(nimbl::ads::ContentCache::urlToFilePath(ad.at("content")));
    m_journal.clear();
    EXPECT_FALSE(m_view->show());
    EXPECT_TRUE(m_view->isLoading());
    ASSERT_TRUE(waitFor("state READY"));
    EXPECT_TRUE(m_view->show());
}

} // namespace
