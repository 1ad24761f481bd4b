/*
 * Runs web-page and image ads on a headless engine that records the loads and scripts it is given,
 * so a test plays the part of the page: it finishes or fails loads, taps links and sends messages
 * to the native side. What the view makes of this is read from the listener's journal. The page
 * interface is protected by a key that is new for each load; the tests read it back out of the
 * recorded scripts before they can call the interface. The view makes its page on loading, so
 * page() is used only after a load.
 */
#include "cloud/ads/RecordingAdParts.h"

#include <cloud/ads/Utils.h>
#include <cloud/ads/WebView.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <memory>
#include <pf/HeadlessWebViewBackend.h>
#include <pf/WebView.h>

namespace {

using nimbl::ads::View;

/// A web-view ad on the headless web engine, whose page the test loads and taps.
class AdWebViewTest : public ::testing::Test {
protected:
    // The view is a member with an initialiser, so it already exists when this runs; the back end
    // only has to be in place before the first load.
    void SetUp() override { pf::WebView::setBackend(m_backend); }

    void TearDown() override {
        // The view goes while its back end is still installed.
        m_view = nullptr;
        pf::WebView::setBackend(nullptr);
        lang::event::clearEvents();
    }

    // Gives the newest page, so there has to be one: load an ad first.
    pf::HeadlessWebPage& page() { return *m_backend->pages().back(); }

    /// Loads the ad and finishes the page load.
    void loadAd(const View::Properties& properties) {
        m_view->load(properties);
        page().finishLoad();
    }

    /// The key the page interface of the last load carries, read from the script the page was given.
    std::string bridgeKey() {
        // The page keeps the scripts of earlier loads as well. Searching from the newest backwards
        // finds the key that is valid now.
        for (auto script = page().scripts().rbegin(); script != page().scripts().rend(); ++script) {
            const std::size_t at = script->find("var key = \"");
            if (at != std::string::npos) {
                // 11 is the length of the text searched for, var key = " with its opening quote,
                // so start is the key's first character. The key runs up to the next quote.
                const std::size_t start = at + 11;
                return script->substr(start, script->find('"', start) - start);
            }
        }
        // Empty when no script carries a key; callers check this before they build messages with
        // it.
        return std::string();
    }

    /// The last script that made the page of an image ad.
    std::string lastImagePage() {
        // Each match replaces the one before, so the last remains; empty when no image page was
        // made.
        std::string found;
        for (const std::string& script : page().scripts()) {
            if (script.find("createElement('img')") != std::string::npos)
                found = script;
        }
        return found;
    }

    /// The page calls callNativeFunction(`message`).
    void callFromPage(const std::string& message) {
        // Only spaces are encoded, which is enough for the messages used here: "k trackClick a"
        // becomes "k%20trackClick%20a". A message with a percent sign or other special characters
        // would need more.
        std::string escaped;
        for (const char c : message)
            escaped += c == ' ' ? std::string("%20") : std::string(1, c);
        page().navigate("js-call:" + escaped, pf::WebPage::NAVIGATION_OTHER);
    }

    std::shared_ptr<pf::HeadlessWebViewBackend> m_backend = std::make_shared<pf::HeadlessWebViewBackend>();
    std::vector<std::string> m_journal;
    adstest::RecordingViewListener m_listener{m_journal};
    // The last two numbers are the width and height that come back as "size 320 50" when the view
    // is shown.
    lang::Ptr<nimbl::ads::WebView> m_view = new nimbl::ads::WebView(&m_listener, 10, 20, 320, 50);
};

TEST_F(AdWebViewTest, TakesBannersAndInterstitialsOfWebPagesAndImages) {
    struct Case {
        View::Properties properties;
        bool handled;
    };
    // Values are compared with their case, so "Banner" is refused, and a "type" that is absent or
    // other than "ad" refuses the whole set.
    const Case cases[] = {
        {{{"type", "ad"}, {"adType", "banner"}, {"contentType", "rich-media"}}, true},
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "image"}}, true},
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "video"}}, false},
        {{{"type", "ad"}, {"adType", "Banner"}, {"contentType", "image"}}, false},
        {{{"type", "otherSDK"}, {"adType", "banner"}, {"contentType", "image"}}, false},
        {{{"adType", "banner"}, {"contentType", "image"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nimbl::ads::WebView::canHandle(c.properties), c.handled)
            << c.properties.at("adType") << " " << c.properties.at("contentType");
        EXPECT_EQ(m_view->canHandle(c.properties), c.handled);
    }
}

TEST_F(AdWebViewTest, IsReadyAfterThePageLoadsAndShowsAtItsRectangle) {
    m_view->load(
        {{"content", "https://ads.example/page.html"}, {"contentType", "rich-media"}, {"track", "true"}});
    EXPECT_TRUE(m_view->isLoading());
    // A show before the page has loaded is refused and is not remembered: the journal below holds
    // READY alone, with no SHOWN.
    EXPECT_FALSE(m_view->show());
    EXPECT_EQ(page().loads(), std::vector<std::string>{"https://ads.example/page.html"});
    EXPECT_TRUE(page().isTransparent());
    page().finishLoad();
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_journal, std::vector<std::string>{"state READY"});

    m_journal.clear();
    EXPECT_TRUE(m_view->show());
    EXPECT_FALSE(m_view->show());
    EXPECT_FLOAT_EQ(page().alpha(), 1);
    EXPECT_TRUE(m_view->hide());
    EXPECT_FLOAT_EQ(page().alpha(), 0);
    // The order counts: the size comes before SHOWN, and going back to 0 by 0 comes after HIDDEN.
    // The refused second show left no entry.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"size 320 50", "state SHOWN", "displayed ", "state HIDDEN",
                                                   "size 0 0"}));
}

TEST_F(AdWebViewTest, AFailedLoadReportsNothingUntilALaterLoadSucceeds) {
    m_view->load({{"content", "https://ads.example/page.html"}, {"contentType", "rich-media"}});
    page().failLoad(-1004);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_FALSE(m_view->show());
    // The page itself loads again here, without another call of load on the view, which must still
    // be waiting for a success.
    page().navigate("https://ads.example/page.html", pf::WebPage::NAVIGATION_RELOAD);
    page().finishLoad();
    EXPECT_EQ(m_journal, std::vector<std::string>{"state READY"});
}

TEST_F(AdWebViewTest, ADisplayLimitRefusesFurtherShowsUntilTheNextLoad) {
    loadAd({{"content", "https://ads.example/a.html"}, {"adDisplayTimes", "1"}});
    EXPECT_TRUE(m_view->show());
    m_view->hide();
    // The one allowed display was used up by the first show; hiding does not give it back. Only
    // reset and a new load start the count again.
    EXPECT_FALSE(m_view->show());
    m_view->reset();
    loadAd({{"content", "https://ads.example/b.html"}, {"adDisplayTimes", "1"}});
    EXPECT_TRUE(m_view->show());
}

TEST_F(AdWebViewTest, CallsOfThePageInterfaceReportImpressionsAndClicks) {
    loadAd({{"content", "https://ads.example/page.html"}, {"contentType", "rich-media"}});
    const std::string key = bridgeKey();
    ASSERT_FALSE(key.empty());
    m_journal.clear();
    struct Case {
        std::string message;
        std::vector<std::string> reported;
    };
    // A message is key, command and argument, parted by spaces. Of "a b" only "a" is reported. A
    // trailing space gives an empty argument, which is still reported, while a command with no
    // space after it is dropped.
    const Case cases[] = {
        {key + " trackClick a b", {"link a"}},
        {key + " trackImpression 7", {"displayed 7"}},
        {key + " trackImpression ", {"displayed "}},
        {key + " trackImpression", {}},
        {key + " somethingElse 1", {}},
        // Without the key of this load: another frame, or a page of another origin.
        {"trackClick a", {}},
        {"00000000-0000-4000-8000-000000000000 trackClick a", {}},
    };
    for (const Case& c : cases) {
        m_journal.clear();
        callFromPage(c.message);
        EXPECT_EQ(m_journal, c.reported) << c.message;
    }

    // A new load makes a new key: the old one is refused.
    loadAd({{"content", "https://ads.example/next.html"}, {"contentType", "rich-media"}});
    m_journal.clear();
    callFromPage(key + " trackClick a");
    EXPECT_TRUE(m_journal.empty());
    EXPECT_NE(bridgeKey(), key);
}

TEST_F(AdWebViewTest, ThePageInterfaceIsDefinedOnlyInTheTopPageOfTheContentsOrigin) {
    loadAd({{"content", "HTTPS://Ads.Example:443/page.html?x=1"}});
    const std::string& script = page().scripts().back();
    // Slashes appear as \/ because the origin is written into the script as an escaped string.
    EXPECT_NE(
        script.find(R"(window.top !== window.self || window.location.origin !== "https:\/\/ads.example")"),
        std::string::npos)
        << script;
    EXPECT_NE(script.find("Kavrel.Brellow.Ads.trackClick"), std::string::npos);

    // A page that loads after the view is ready gets no new interface.
    const std::size_t scripts = page().scripts().size();
    page().navigate("https://elsewhere.example/", pf::WebPage::NAVIGATION_OTHER);
    page().finishLoad();
    // Scripts below this index belong to the first load and do hold the interface, so only those
    // added since are searched.
    for (std::size_t i = scripts; i < page().scripts().size(); ++i)
        EXPECT_EQ(page().scripts()[i].find("Kavrel.Brellow"), std::string::npos);
}

TEST_F(AdWebViewTest, OriginsAreThoseAPageSees) {
    // Scheme and host become lower case; user name, path and query go. Port 80 is dropped for http
    // but 8080 stays, and the brackets keep an IPv6 address apart from its port. An empty result
    // means that there is no web origin.
    const std::pair<std::string, std::string> cases[] = {
        {"https://ads.example/a", "https://ads.example"},
        {"HTTP://User@Ads.Example:80/a", "http://ads.example"},
        {"http://ads.example:8080?q", "http://ads.example:8080"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"https:///nohost", ""},
        {"javascript:alert(1)", ""},
        {"file:///tmp/a.html", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nimbl::ads::utils::webOrigin(c.first), c.second) << c.first;
}

TEST_F(AdWebViewTest, TappedLinksGoToTheListenerAndScriptLinksAreDropped) {
    loadAd({{"content", "https://ads.example/page.html"}, {"track", "true"}, {"linkEmbeddable", "true"}});
    m_journal.clear();
    struct Case {
        std::string url;
        std::vector<std::string> reported;
    };
    // Refused or forwarded, navigate returns false for each of these, so only the journal tells
    // the two apart. A link of the kavrel scheme is handed on whole, including the web address
    // after the semicolon.
    const Case cases[] = {
        {"https://shop.example/item", {"link ", "open https://shop.example/item embeddable"}},
        {"kavrel://store;https://shop.example/",
         {"link ", "open kavrel://store;https://shop.example/ embeddable"}},
        {"javascript:alert(document.cookie)", {}},
        {"data:text/html,<script>1</script>", {}},
    };
    for (const Case& c : cases) {
        m_journal.clear();
        // The view never lets the web view follow a link itself.
        EXPECT_FALSE(page().navigate(c.url, pf::WebPage::NAVIGATION_LINK_CLICKED)) << c.url;
        EXPECT_EQ(m_journal, c.reported) << c.url;
    }
}

TEST_F(AdWebViewTest, AnImageAdBecomesAPageOfTheImageAsALinkWithItsValuesEncoded) {
    // The address holds both kinds of quote and a backslash. In the double-quoted script string
    // the double quote and the backslash must be escaped, or the string would end early; the
    // single quote may stay.
    const std::string image = "https://ads.example/i.png?a='b\"c\\d";
    loadAd({{"content", image}, {"contentType", "image"}, {"link", "https://shop.example/?q=1'2"}});
    std::string imagePage = lastImagePage();
    ASSERT_FALSE(imagePage.empty());
    EXPECT_NE(imagePage.find(R"(var link = "https:\/\/shop.example\/?q=1'2";)"), std::string::npos)
        << imagePage;
    EXPECT_NE(imagePage.find(R"(image.setAttribute('src', "https:\/\/ads.example\/i.png?a='b\"c\\d");)"),
              std::string::npos)
        << imagePage;

    // A link that is not http or https is left out; an image that is not is not loaded at all.
    for (const std::string link : {"javascript:alert(1)", ""}) {
        // Each round starts from a reset view, and lastImagePage then finds the page made for this
        // round's link.
        m_view->reset();
        loadAd({{"content", "https://ads.example/i.png"}, {"contentType", "image"}, {"link", link}});
        EXPECT_NE(lastImagePage().find("var link = \"\";"), std::string::npos) << link;
    }
    for (const std::string& script : page().scripts())
        EXPECT_EQ(script.find("javascript:"), std::string::npos);
    const std::size_t loads = page().loads().size();
    // Calls load directly, not loadAd, because no page load is started that could be finished.
    m_view->load({{"content", "javascript:alert(1)"}, {"contentType", "image"}});
    EXPECT_EQ(page().loads().size(), loads);
}

} // namespace
