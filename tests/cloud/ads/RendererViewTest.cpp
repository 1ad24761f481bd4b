/*
 * Runs a RendererView against HTTP servers on the loopback interface and checks what reaches a
 * renderer and a listener that only record. Both recorders share one journal, so a test can check
 * the order of calls across the two. A typical test loads some properties, pumps until the view no
 * longer reports loading, and then reads the journal, the renderer's contents or the captured log.
 * Server handlers run on other threads and talk to the test through atomics. The last two tests
 * destroy a view in the middle of a download and check that no download is left running.
 */
#include "cloud/ads/EventPump.h"
#include "cloud/ads/RecordingAdParts.h"
#include "net/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <cloud/ads/RendererView.h>
#include <gtest/gtest.h>
#include <optional>
#include <support/LogCapture.h>
#include <thread>
#include <util/Settings.h>

namespace {

using nimbl::ads::RendererView;
using Properties = nimbl::ads::View::Properties;

/// A renderer view of the placement "Banner" and a loopback server with an image and a held route.
class RendererViewTest : public ::testing::Test {
protected:
    // Registers the routes on both servers before either one starts, so a request cannot arrive
    // ahead of its handler.
    void SetUp() override {
        httplib::Server& server = m_server.server();
        server.Get("/image.png", [this](const httplib::Request&, httplib::Response& response) {
            // Only this route and /held.png count; a download of /moved.png or /huge.png leaves
            // m_downloads as it was.
            ++m_downloads;
            response.set_content("PNG bytes", "image/png");
        });
        server.Get("/held.png", [this](const httplib::Request&, httplib::Response& response) {
            ++m_downloads;
            // Tells the test that the request has reached the server, so what it does next surely
            // happens during the download.
            m_heldArrived = true;
            // Keeps the reply back until a test or TearDown sets the flag; until then the client
            // sees an open connection without an answer.
            while (!m_releaseHeld)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            response.set_content("held bytes", "image/png");
        });
        server.Get("/huge.png", [](const httplib::Request&, httplib::Response& response) {
            // 4 << 20 is 4194304, so the body has 4194305 bytes, which
            // DownloadsAsAMediumOfBoundedSize expects to be refused as too large.
            response.set_content(std::string((4 << 20) + 1, 'p'), "image/png");
        });
        server.Get("/moved.png", [this](const httplib::Request&, httplib::Response& response) {
            // The target is on the second server, so following it means leaving the host and port
            // first asked. Its URL is built when the request comes, after both servers have
            // started.
            response.set_redirect(m_elsewhere.url("/image.png"), 302);
        });
        m_elsewhere.server().Get("/image.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("moved PNG bytes", "image/png");
        });
        m_server.start();
        m_elsewhere.start();
    }

    void TearDown() override {
        // Releases the held handler first so that its loop can end, then drops the view while the
        // renderer, listener and journal it works with still exist. Events still queued are
        // cleared after that, and the settings are reset because one test changes
        // cloudLoopbackHttp.
        m_releaseHeld = true;
        m_view = nullptr;
        lang::event::clearEvents();
        util::Settings::instance().reset();
    }

    Properties banner(const std::string& path) const {
        // Leaves out adDisplayTimes, so an ad built from this has no limit on its shows until a
        // test adds one.
        return {
            {"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}, {"content", m_server.url(path)}};
    }

    /// Loads `properties` and waits until the download has been handled.
    bool loadAndWait(const Properties& properties) {
        // A true result means only that the load is over, not that it succeeded: a 404 gives true
        // as well, so tests must look at the renderer or the log for the outcome.
        m_view->load(properties);
        return adstest::pumpUntil([this] { return !m_view->isLoading(); });
    }

    nettest::LoopbackServer m_server;
    nettest::LoopbackServer m_elsewhere;
    // Atomic, as are the two flags below, because the handlers use them on server threads while
    // the test reads or sets them on its own.
    std::atomic<int> m_downloads{0};
    std::atomic<bool> m_heldArrived{false};
    std::atomic<bool> m_releaseHeld{false};
    // Declared ahead of both recorders, which take it in their initialisers; the view comes last
    // because it needs the addresses of both.
    std::vector<std::string> m_journal;
    adstest::RecordingRenderer m_renderer{m_journal};
    adstest::RecordingViewListener m_listener{m_journal};
    lang::Ptr<RendererView> m_view = new RendererView(&m_listener, &m_renderer, "Banner");
};

TEST_F(RendererViewTest, HandlesImageAndRichMediaBanners) {
    struct Case {
        Properties properties;
        bool handled;
    };
    // The values are compared with their case, so "Ad" is refused, and a missing type is refused
    // just like a wrong one.
    const Case cases[] = {
        {{{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}}, true},
        {{{"type", "ad"}, {"adType", "banner"}, {"contentType", "rich-media"}}, true},
        {{{"type", "ad"}, {"adType", "banner"}, {"contentType", "video"}}, false},
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "image"}}, false},
        {{{"type", "Ad"}, {"adType", "banner"}, {"contentType", "image"}}, false},
        {{{"adType", "banner"}, {"contentType", "image"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RendererView::canHandle(c.properties), c.handled);
        EXPECT_EQ(m_view->canHandle(c.properties), c.handled);
    }
}

TEST_F(RendererViewTest, HandsTheContentToTheRendererThenShowsAndHides) {
    // Refused because nothing is loaded. The journal check below also proves that the refusal left
    // no entry.
    EXPECT_FALSE(m_view->show());
    ASSERT_TRUE(loadAndWait(banner("/image.png")));
    EXPECT_EQ(m_renderer.contents, std::vector<std::string>{"PNG bytes"});
    EXPECT_EQ(m_renderer.contentTypes, std::vector<std::string>{"image/png"});
    // The listener hears of the renderable before the view turns READY.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"onRenderableReady Banner", "state READY"}));

    m_journal.clear();
    EXPECT_TRUE(m_view->show());
    EXPECT_TRUE(m_view->isVisible());
    // A show while visible returns false, but a repeated hide returns true. Neither adds to the
    // journal: its five entries come from the first show and the first hide.
    EXPECT_FALSE(m_view->show());
    EXPECT_TRUE(m_view->hide());
    EXPECT_TRUE(m_view->hide());
    EXPECT_EQ(m_journal, (std::vector<std::string>{"onShow Banner", "displayed ", "state SHOWN",
                                                   "onHide Banner", "state HIDDEN"}));

    // After a reset the view refuses until a new load has completed.
    m_view->reset();
    EXPECT_FALSE(m_view->show());
    ASSERT_TRUE(loadAndWait(banner("/image.png")));
    EXPECT_TRUE(m_view->show());
}

TEST_F(RendererViewTest, TrimsTheContentTypeOfAnyCase) {
    struct Case {
        std::string headerLine;
        std::string contentType;
    };
    // Spaces around the value are dropped and the header's name may be in lower case. Without the
    // header the type is empty, yet the content is still handed over.
    const Case cases[] = {
        {"Content-Type:   image/gif  \r\n", "image/gif"},
        {"content-type: text/html\r\n", "text/html"},
        {"", ""},
    };
    for (const Case& c : cases) {
        nettest::RawServer raw;
        raw.answerOnce("HTTP/1.1 200 OK\r\n" + c.headerLine +
                       "Content-Length: 4\r\nConnection: close\r\n\r\nGIF8");
        // Only "content" is given: load needs none of the keys that canHandle looks at.
        ASSERT_TRUE(loadAndWait({{"content", raw.url("/a.gif")}}));
        ASSERT_FALSE(m_renderer.contentTypes.empty());
        EXPECT_EQ(m_renderer.contentTypes.back(), c.contentType) << c.headerLine;
        EXPECT_EQ(m_renderer.contents.back(), "GIF8");
    }
}

TEST_F(RendererViewTest, AFailedDownloadIsLoggedAndReportsNothing) {
    support::LogCapture log;
    ASSERT_TRUE(loadAndWait(banner("/missing.png")));
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/RendererView", "Download failed: 404 Not Found"), 1);
    // A URL that is not a web address and a load without any content fail like the 404 does: three
    // loads, three log records and an empty journal.
    ASSERT_TRUE(loadAndWait({{"content", "file:///etc/hostname"}}));
    ASSERT_TRUE(loadAndWait({}));
    EXPECT_EQ(log.records.size(), 3u);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_FALSE(m_view->show());
}

TEST_F(RendererViewTest, DownloadsAsAMediumOfBoundedSize) {
    struct Case {
        const char* loopbackHttp;
        const char* path;
        std::string failure; // empty: the content arrives
    };
    // With the setting "false" the first server still answers; it is the redirect to the second
    // one that is refused.
    const Case cases[] = {
        {"true", "/moved.png", ""},
        // The log names the transport failure's kind.
        {"false", "/moved.png", "Download failed: redirect refused"},
        {"true", "/huge.png", "Download failed: reply too large"},
    };
    for (const Case& c : cases) {
        support::LogCapture log;
        util::Settings::instance().set("cloudLoopbackHttp", c.loopbackHttp);
        // The renderer keeps its contents from case to case, so without this the first case's
        // bytes would fail the emptiness check of the next.
        m_renderer.contents.clear();
        ASSERT_TRUE(loadAndWait(banner(c.path)));
        if (c.failure.empty()) {
            EXPECT_EQ(m_renderer.contents, std::vector<std::string>{"moved PNG bytes"}) << c.path;
        } else {
            EXPECT_TRUE(m_renderer.contents.empty()) << c.path;
            EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/RendererView", c.failure), 1) << c.path;
        }
    }
}

TEST_F(RendererViewTest, ARefusedContentIsNeverShown) {
    m_renderer.accept = false;
    ASSERT_TRUE(loadAndWait(banner("/image.png")));
    // The renderer got its chance, but no "state READY" follows, and so show keeps refusing.
    EXPECT_EQ(m_journal, std::vector<std::string>{"onRenderableReady Banner"});
    EXPECT_FALSE(m_view->show());
}

TEST_F(RendererViewTest, DisplayTimesLimitsTheShowsOfOneAd) {
    Properties properties = banner("/image.png");
    properties["adDisplayTimes"] = "2";
    ASSERT_TRUE(loadAndWait(properties));
    EXPECT_TRUE(m_view->show());
    // Hiding between the shows matters: a show while visible returns false by itself and would
    // look like the limit.
    m_view->hide();
    EXPECT_TRUE(m_view->show());
    m_view->hide();
    EXPECT_FALSE(m_view->show());

    // Without the key there is no limit.
    ASSERT_TRUE(loadAndWait(banner("/image.png")));
    // Five shows go past the earlier limit of 2, so the new load has also dropped the limit of the
    // previous ad.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(m_view->show());
        m_view->hide();
    }
}

TEST_F(RendererViewTest, ALoadWhileDownloadingStartsNoSecondDownload) {
    m_view->load(banner("/held.png"));
    // Without this wait the second load might come before the first request had reached the
    // server.
    ASSERT_TRUE(adstest::pumpUntil([this] { return m_heldArrived.load(); }));
    m_view->load(banner("/image.png"));
    m_releaseHeld = true;
    ASSERT_TRUE(adstest::pumpUntil([this] { return !m_view->isLoading(); }));
    EXPECT_EQ(m_renderer.contents, std::vector<std::string>{"held bytes"});
    // Would be 2 if the second load had fetched /image.png, now or once the first had ended.
    EXPECT_EQ(m_downloads, 1);
}

TEST_F(RendererViewTest, DestroyingTheViewDuringADownloadEndsItWithoutWaitingForTheServer) {
    support::LogCapture log;
    m_view->load(banner("/held.png"));
    ASSERT_TRUE(adstest::pumpUntil([this] { return m_heldArrived.load(); }));
    m_view = nullptr; // the server answers only afterwards
    // Read with no pumping in between: the download must be over by the time the view's
    // destruction returns, although the handler is still holding its reply.
    EXPECT_EQ(RendererView::downloadsRunning(), 0);
    EXPECT_TRUE(log.records.empty()) << log.records.front().message;
    m_releaseHeld = true;
    // Gives a result still in the queue the chance to reach the recorders, where the empty journal
    // would betray it.
    lang::event::process(0);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(RendererViewTest, NoDownloadThreadOutlivesItsView) {
    enum class Server { Holding, NeverAccepting, Trickling };
    struct Case {
        const char* name;
        Server server;
        bool inFlight; // the view goes once the server has the request, else right after the load
    };
    const Case cases[] = {
        {"destroyed at once", Server::Holding, false},
        {"held unanswered", Server::Holding, true},
        {"never accepted", Server::NeverAccepting, false},
        {"body never ending", Server::Trickling, true},
    };
    support::LogCapture log;
    for (const Case& c : cases) {
        // The view's end meets the download at a slightly different moment each round, so ten
        // rounds cover more of the possible interleavings than one.
        for (int round = 0; round < 10; ++round) {
            nettest::RawServer raw;
            std::optional<nettest::TricklingServer> trickling;
            std::string url = raw.url("/banner.png");
            if (c.server == Server::Holding)
                raw.answerOnce(""); // holds the connection, silent, until the server goes
            if (c.server == Server::Trickling) {
                trickling.emplace();
                url = trickling->url("/banner.png");
            }
            // A view of the round's own, pointing at the fixture's recorders. It is dropped before
            // raw and trickling go, so a closing server cannot be what ends the download.
            lang::Ptr<RendererView> view = new RendererView(&m_listener, &m_renderer, "Banner");
            view->load({{"content", url}});
            if (c.inFlight && c.server == Server::Holding) {
                ASSERT_TRUE(raw.waitForRequests(1)) << c.name;
            }
            if (c.inFlight && c.server == Server::Trickling) {
                ASSERT_TRUE(adstest::pumpUntil([&trickling] { return trickling->connections() > 0; }))
                    << c.name;
            }
            view = nullptr;
            ASSERT_EQ(RendererView::downloadsRunning(), 0) << c.name << ", round " << round;
        }
    }
    // One pump after all 40 rounds: an event left behind by any of them would show up in the
    // journal.
    lang::event::process(0);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(log.records.empty()) << log.records.front().message;
}

} // namespace
