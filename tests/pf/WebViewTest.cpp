/*
 * Runs a web view against a headless page that records frames, scripts and loads. Native code
 * reaches the page by running scripts in it; the page reaches native code by requesting js-call:
 * or wv-call: addresses, which are refused as loads and read as messages. Other requests are real
 * loads, and a clicked link is first put to the listener if there is one. The view and launcher
 * backends are process-wide, so the fixture installs them before a view is made and removes them
 * afterwards. The last two tests leave out the facade and drive the controller directly with a
 * page of their own.
 */
#include "pf/KVWebViewController.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <memory>
#include <pf/DeviceInfo.h>
#include <pf/HeadlessWebViewBackend.h>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <pf/WebView.h>
#include <pf/WebViewListener.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Page = pf::HeadlessWebPage;

// The page may not define onVisibilityChanged, so the script looks before it calls. Running it
// from a zero timer lets the native call return first.
const std::string VISIBILITY_TRUE =
    "function webViewAsyncExecute() {if (typeof Kavrel.Platform.WebView.onVisibilityChanged === 'function') "
    "{Kavrel.Platform.WebView.onVisibilityChanged(true);}}; setTimeout(webViewAsyncExecute, 0);";
const std::string VISIBILITY_FALSE =
    "function webViewAsyncExecute() {if (typeof Kavrel.Platform.WebView.onVisibilityChanged === 'function') "
    "{Kavrel.Platform.WebView.onVisibilityChanged(false);}}; setTimeout(webViewAsyncExecute, 0);";

class RecordingWebViewListener : public pf::WebViewListener {
public:
    struct Load {
        bool ok;
        std::string title;
    };

    void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view) override {
        loads.push_back({ok, title});
        views.push_back(&view);
    }
    int onWebViewLinkClicked(const std::string& url, pf::WebView& view) override {
        links.push_back(url);
        views.push_back(&view);
        return linkAnswer;
    }
    void onWebViewCallFromJavaScript(const std::string& message, pf::WebView& view) override {
        calls.push_back(message);
        views.push_back(&view);
    }

    // 0 refuses the link, 2 refuses it but hands it to the launcher, and 1 or another value such
    // as 5 lets the page follow it.
    int linkAnswer = 1;
    std::vector<Load> loads;
    std::vector<std::string> links;
    std::vector<std::string> calls;
    std::vector<pf::WebView*> views;
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::WebView::setBackend(m_backend);
        pf::Launcher::setBackend(m_system);
    }

    void TearDown() override {
        pf::WebView::setBackend(nullptr);
        pf::Launcher::setBackend(nullptr);
        // Undoes the scale one test sets, which would otherwise halve the frames of later ones.
        pf::DeviceInfo::setScreenScale(0);
    }

    // The page of the view made last. A view must exist first, since back() on an empty list is
    // undefined.
    Page& page() { return *m_backend->pages().back(); }

    std::shared_ptr<pf::HeadlessWebViewBackend> m_backend = std::make_shared<pf::HeadlessWebViewBackend>();
    std::shared_ptr<pf::RecordingLauncherBackend> m_system = std::make_shared<pf::RecordingLauncherBackend>();
    RecordingWebViewListener m_listener;
};

TEST_F(WebViewTest, InjectionCodeIsBuiltFromItsFragments) {
    // Each dotted level gets its own guard, outermost first, because in JavaScript setting a
    // member of an undefined object throws.
    EXPECT_EQ(
        pf::KVWebViewController::assembleInjectionCode("Kavrel.Platform.WebView", {"show", "hide"}, 1),
        "if (typeof(Kavrel) == 'undefined') { Kavrel = {}; };\n"
        "if (typeof(Kavrel.Platform) == 'undefined') { Kavrel.Platform = {}; };\n"
        "if (typeof(Kavrel.Platform.WebView) == 'undefined') { Kavrel.Platform.WebView = {}; };\n"
        "Kavrel.Platform.WebView.version = 1;\n"
        "Kavrel.Platform.WebView.show = function() { callWebViewFunction('Kavrel.Platform.WebView.show');};\n"
        "Kavrel.Platform.WebView.hide = function() { "
        "callWebViewFunction('Kavrel.Platform.WebView.hide');};\n");
    EXPECT_EQ(pf::KVWebViewController::assembleInjectionCode("Solo", {}, 7),
              "if (typeof(Solo) == 'undefined') { Solo = {}; };\nSolo.version = 7;\n");
}

TEST_F(WebViewTest, AFinishedLoadInjectsTheBridgeThenReportsTheTitle) {
    pf::WebView view(0, 0, 320, 50, false);
    view.setListener(&m_listener);
    // Has to be set before the load ends, since the title is read by script at that moment.
    page().setTitle("Offer");
    page().finishLoad();

    const std::vector<std::string>& scripts = page().scripts();
    // The bridge goes in before the title is asked for, so the page has it by the time the
    // listener hears of the load.
    ASSERT_EQ(scripts.size(), 3u);
    // Giving an iframe this address makes the page send a load request, which the view catches.
    // The frame has done its work by then and is removed at once.
    EXPECT_EQ(scripts[0],
              "function callNativeFunction(message) {  var iframe = document.createElement('IFRAME');  "
              "iframe.setAttribute('src', 'js-call:' + message);  "
              "document.documentElement.appendChild(iframe);  iframe.parentNode.removeChild(iframe);  "
              "iframe = null;};");
    // callWebViewFunction is defined in the same script as show and hide, which call it.
    EXPECT_EQ(
        scripts[1],
        "function callWebViewFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
        "iframe.setAttribute('src', 'wv-call:' + functionName);  "
        "document.documentElement.appendChild(iframe);  iframe.parentNode.removeChild(iframe);  "
        "iframe = null;};" +
            pf::KVWebViewController::assembleInjectionCode("Kavrel.Platform.WebView", {"show", "hide"}, 1));
    EXPECT_EQ(scripts[2], "document.title");
    ASSERT_EQ(m_listener.loads.size(), 1u);
    EXPECT_TRUE(m_listener.loads[0].ok);
    EXPECT_EQ(m_listener.loads[0].title, "Offer");
    EXPECT_EQ(m_listener.views, std::vector<pf::WebView*>{&view});
    EXPECT_EQ(m_listener.webView(), &view);
}

TEST_F(WebViewTest, APageThatDefinesTheNamespaceKeepsItsOtherMembers) {
    // Every level is created only when missing, and the members are assigned one by one: nothing
    // replaces an object the page made.
    const std::string code =
        pf::KVWebViewController::assembleInjectionCode("Kavrel.Platform.WebView", {"show", "hide"}, 1);
    for (const std::string level : {"Kavrel", "Kavrel.Platform", "Kavrel.Platform.WebView"}) {
        // The leading space and the " = {};" pin a whole name, so "Kavrel" does not match the
        // assignment of "Kavrel.Platform".
        const std::string assignment = " " + level + " = {};";
        const size_t at = code.find(assignment);
        ASSERT_NE(at, std::string::npos) << level;
        // Searching backwards from the assignment, the nearest condition must be the one for the
        // same level.
        EXPECT_EQ(code.rfind("if (typeof(" + level + ") == 'undefined') {", at), code.rfind("if (", at))
            << level;
        EXPECT_EQ(code.find(assignment, at + 1), std::string::npos) << level;
    }
    // The first assignment to the full name is the guarded one, so no unguarded one comes before
    // it.
    EXPECT_EQ(code.find("Kavrel.Platform.WebView = "), code.find("Kavrel.Platform.WebView = {}; };"));
}

TEST_F(WebViewTest, LoadRequestsAreDecidedByTheirUrl) {
    struct Case {
        const char* url;
        pf::WebPage::NavigationType type;
        int linkAnswer;
        bool allowed;
        std::vector<std::string> calls;
        std::vector<std::string> links;
        std::vector<std::string> opened;
    };
    // The text after js-call: is percent-decoded and must be UTF-8: %E2%82%AC gives the three
    // bytes of one euro sign. A broken escape, a cut one or the byte FF drops the message, while
    // an empty one is delivered; the load is refused in each case. Forms, reloads and other
    // requests go ahead without asking, even with an answer of 0.
    const Case cases[] = {
        {"js-call:hello%20world", pf::WebPage::NAVIGATION_OTHER, 1, false, {"hello world"}, {}, {}},
        {"js-call:%E2%82%AC", pf::WebPage::NAVIGATION_OTHER, 1, false, {"\xE2\x82\xAC"}, {}, {}},
        {"js-call:", pf::WebPage::NAVIGATION_OTHER, 1, false, {""}, {}, {}},
        {"js-call:bad%zz", pf::WebPage::NAVIGATION_OTHER, 1, false, {}, {}, {}},
        {"js-call:%FF", pf::WebPage::NAVIGATION_OTHER, 1, false, {}, {}, {}},
        {"js-call:cut%2", pf::WebPage::NAVIGATION_OTHER, 1, false, {}, {}, {}},
        {"wv-call:unknown", pf::WebPage::NAVIGATION_OTHER, 1, false, {}, {}, {}},
        {"https://a.example/x",
         pf::WebPage::NAVIGATION_LINK_CLICKED,
         0,
         false,
         {},
         {"https://a.example/x"},
         {}},
        {"https://a.example/x",
         pf::WebPage::NAVIGATION_LINK_CLICKED,
         1,
         true,
         {},
         {"https://a.example/x"},
         {}},
        {"https://a.example/x",
         pf::WebPage::NAVIGATION_LINK_CLICKED,
         5,
         true,
         {},
         {"https://a.example/x"},
         {}},
        {"https://a.example/x",
         pf::WebPage::NAVIGATION_LINK_CLICKED,
         2,
         false,
         {},
         {"https://a.example/x"},
         {"https://a.example/x"}},
        // The launcher opens only what it allows: the page cannot start another handler.
        {"file:///etc/passwd",
         pf::WebPage::NAVIGATION_LINK_CLICKED,
         2,
         false,
         {},
         {"file:///etc/passwd"},
         {}},
        {"https://a.example/f", pf::WebPage::NAVIGATION_FORM_SUBMITTED, 0, true, {}, {}, {}},
        {"https://a.example/r", pf::WebPage::NAVIGATION_RELOAD, 0, true, {}, {}, {}},
        {"https://a.example/o", pf::WebPage::NAVIGATION_OTHER, 0, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        RecordingWebViewListener listener;
        listener.linkAnswer = c.linkAnswer;
        auto system = std::make_shared<pf::RecordingLauncherBackend>();
        pf::Launcher::setBackend(system);
        pf::WebView view(0, 0, 320, 50, false);
        view.setListener(&listener);
        EXPECT_EQ(page().navigate(c.url, c.type), c.allowed) << c.url << " " << c.linkAnswer;
        EXPECT_EQ(listener.calls, c.calls) << c.url;
        EXPECT_EQ(listener.links, c.links) << c.url;
        EXPECT_EQ(system->openedUrls(), c.opened) << c.url;
        // None of the requests, the unknown wv-call included, brings up the view.
        EXPECT_EQ(page().alpha(), 0.0f) << c.url;
    }
}

TEST_F(WebViewTest, WithoutAListenerCallsAreDroppedAndLinksFollowed) {
    pf::WebView view(0, 0, 320, 50, false);
    EXPECT_FALSE(page().navigate("js-call:ping", pf::WebPage::NAVIGATION_OTHER));
    EXPECT_TRUE(page().navigate("https://a.example/", pf::WebPage::NAVIGATION_LINK_CLICKED));
    view.setListener(nullptr);
    EXPECT_TRUE(page().navigate("https://a.example/", pf::WebPage::NAVIGATION_LINK_CLICKED));
}

TEST_F(WebViewTest, SettingANullListenerKeepsTheEarlierOne) {
    pf::WebView view(0, 0, 320, 50, false);
    view.setListener(&m_listener);
    // Null is ignored, so a listener cannot be detached this way and has to stay alive while the
    // view can call it.
    view.setListener(nullptr);
    page().navigate("js-call:still%20here", pf::WebPage::NAVIGATION_OTHER);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"still here"});
}

TEST_F(WebViewTest, ThePageShowsAndHidesTheViewAndHearsOfIt) {
    pf::WebView view(0, 0, 320, 50, false);
    EXPECT_EQ(page().alpha(), 0.0f);

    EXPECT_FALSE(page().navigate("wv-call:Kavrel.Platform.WebView.show", pf::WebPage::NAVIGATION_OTHER));
    EXPECT_EQ(page().alpha(), 1.0f);
    // Showing brings the view to the front and animates it over half a second; hiding is
    // immediate, so the animation count stays at 1 below.
    EXPECT_EQ(page().frontCount(), 1);
    ASSERT_EQ(page().animations().size(), 1u);
    EXPECT_EQ(page().animations()[0].name, "show");
    EXPECT_FLOAT_EQ(page().animations()[0].seconds, 0.5f);
    EXPECT_EQ(page().scripts().back(), VISIBILITY_TRUE);

    EXPECT_FALSE(page().navigate("wv-call:Kavrel.Platform.WebView.hide", pf::WebPage::NAVIGATION_OTHER));
    EXPECT_EQ(page().alpha(), 0.0f);
    EXPECT_EQ(page().animations().size(), 1u);
    EXPECT_EQ(page().scripts().back(), VISIBILITY_FALSE);

    // The payload is compared as it came, not decoded.
    const size_t scripts = page().scripts().size();
    // %2E stands for a dot, so decoding would turn this into the show call.
    EXPECT_FALSE(page().navigate("wv-call:Kavrel.Platform.WebView%2Eshow", pf::WebPage::NAVIGATION_OTHER));
    EXPECT_EQ(page().alpha(), 0.0f);
    EXPECT_EQ(page().scripts().size(), scripts);
}

TEST_F(WebViewTest, NativeShowAndHideMatchThePageOnes) {
    pf::WebView view(0, 0, 320, 50, false);
    view.show();
    EXPECT_EQ(page().alpha(), 1.0f);
    // The page is told of the change whichever side asked for it.
    EXPECT_EQ(page().scripts().back(), VISIBILITY_TRUE);
    view.hide();
    EXPECT_EQ(page().alpha(), 0.0f);
    EXPECT_EQ(page().scripts().back(), VISIBILITY_FALSE);
}

TEST_F(WebViewTest, FailedLoadsReportSuccessOnlyWhenCancelled) {
    pf::WebView view(0, 0, 320, 50, false);
    view.setListener(&m_listener);
    page().setTitle("Current");
    // A cancelled load leaves the current page in place, so it counts as ok with that page's
    // title. The error -1009 counts as failed and gives an empty title though the page has one.
    page().failLoad(pf::WebPage::ERROR_CANCELLED);
    page().failLoad(-1009);
    ASSERT_EQ(m_listener.loads.size(), 2u);
    EXPECT_TRUE(m_listener.loads[0].ok);
    EXPECT_EQ(m_listener.loads[0].title, "Current");
    EXPECT_FALSE(m_listener.loads[1].ok);
    EXPECT_EQ(m_listener.loads[1].title, "");
    // No finished load means no bridge, even where the cancelled one was reported as ok.
    for (const std::string& script : page().scripts()) {
        EXPECT_EQ(script.find("callNativeFunction"), std::string::npos);
    }
}

TEST_F(WebViewTest, AsyncScriptIsWrappedInAPageTimer) {
    pf::WebView view(0, 0, 320, 50, false);
    view.asyncExecuteJavaScript("report(1);");
    EXPECT_EQ(page().scripts().back(),
              "function webViewAsyncExecute() {report(1);}; setTimeout(webViewAsyncExecute, 0);");
}

TEST_F(WebViewTest, OnlyTextsThatMakeAUrlAreLoaded) {
    struct Case {
        const char* url;
        bool loads;
    };
    // A scheme must be present and begin with a letter, escapes must have two hex digits, and
    // spaces or raw bytes above ASCII are refused.
    const Case cases[] = {
        {"https://example.org/ad.html?x=1%20", true},
        {"about:blank", true},
        {"", false},
        {"no scheme", false},
        {"https://example.org/a b", false},
        {"https://example.org/%zz", false},
        {"https://example.org/\xC3\xA9", false},
        {"1http://example.org", false},
    };
    for (const Case& c : cases) {
        pf::WebView view(0, 0, 320, 50, false);
        view.setListener(&m_listener);
        view.loadUrl(c.url);
        EXPECT_EQ(page().loads().size(), c.loads ? 1u : 0u) << c.url;
    }
    EXPECT_TRUE(m_listener.loads.empty());
}

TEST_F(WebViewTest, TheViewIsPlacedInPointsAndTakenDownWithTheFacade) {
    pf::DeviceInfo::setScreenScale(2.0f);
    // At a scale of 2, the pixels 20, 40, 640, 100 become the points 10, 20, 320, 50.
    auto view = std::make_unique<pf::WebView>(20, 40, 640, 100, true);
    // Shares ownership so the page can still be looked at once the view is gone.
    std::shared_ptr<Page> made = m_backend->pages().back();
    view->setListener(&m_listener);
    EXPECT_FLOAT_EQ(made->frame().x, 10);
    EXPECT_FLOAT_EQ(made->frame().y, 20);
    EXPECT_FLOAT_EQ(made->frame().width, 320);
    EXPECT_FLOAT_EQ(made->frame().height, 50);
    EXPECT_TRUE(made->isTransparent());
    EXPECT_TRUE(made->isOnScreen());
    view->loadUrl("https://example.org/");
    EXPECT_TRUE(made->isLoading());

    view.reset();
    EXPECT_FALSE(made->isOnScreen());
    EXPECT_FALSE(made->isLoading());
    // A page that outlives its view must hold no pointer back to it.
    EXPECT_EQ(made->delegate(), nullptr);
}

TEST_F(WebViewTest, AListenerMayDropTheViewWhileItHearsALoad) {
    struct Dropper : RecordingWebViewListener {
        void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view) override {
            // Has to come before the reset, which destroys the view that the reference names.
            RecordingWebViewListener::onWebViewPageLoaded(ok, title, view);
            owner.reset();
        }
        std::unique_ptr<pf::WebView> owner;
    } dropper;
    dropper.owner = std::make_unique<pf::WebView>(0, 0, 10, 10, false);
    dropper.owner->setListener(&dropper);
    // The view dies in the middle of this call, so nothing on the way back may touch it. The page
    // survives because the backend still holds it.
    page().finishLoad();
    EXPECT_EQ(dropper.loads.size(), 1u);
    EXPECT_EQ(dropper.owner, nullptr);
}

TEST_F(WebViewTest, ABundlePageLoadsAsHtmlWithItsFileUrl) {
    const io::test::TemporaryFolder folder;
    const std::string root = folder.path() + "/";
    ASSERT_EQ(mkdir((root + "pages").c_str(), 0700), 0);
    std::ofstream(root + "pages/index.html") << "<p>hi</p>";
    std::ofstream(root + "pages/bad.html") << "\xFF\xFE";
    // The bundle path is process-wide. The checks after it is changed do not return early, so the
    // restoring line at the end is reached.
    const std::string previousRoot = io::detail::bundlePath();
    io::detail::setBundlePath(root);

    auto made = std::make_shared<Page>(pf::WebPage::Rect{});
    pf::KVWebViewController controller(made, pf::WebPage::Rect{}, false);
    controller.loadLocalUrl("pages", "index", "html");
    EXPECT_EQ(made->html(), "<p>hi</p>");
    // The address is that of the file, so relative links resolve inside its folder.
    EXPECT_EQ(made->baseUrl(), "file://" + root + "pages/index.html");
    // A path without every part, a missing or non-UTF-8 file, or one outside the bundle loads nothing.
    controller.loadLocalUrl("", "index", "html");
    controller.loadLocalUrl("pages", "", "html");
    controller.loadLocalUrl("pages", "index", "");
    controller.loadLocalUrl("pages", "missing", "html");
    controller.loadLocalUrl("pages", "bad", "html");
    // From pages, two steps up lead above the bundle root.
    controller.loadLocalUrl("pages/../..", "etc/passwd", "html");
    EXPECT_EQ(made->loads().size(), 1u);

    io::detail::setBundlePath(previousRoot);
}

TEST_F(WebViewTest, ControllerOperationsPlaceTheView) {
    auto made = std::make_shared<Page>(pf::WebPage::Rect{});
    pf::KVWebViewController controller(made, pf::WebPage::Rect{1, 2, 30, 40}, false);
    EXPECT_FALSE(made->isTransparent());
    // Moving keeps the 30 by 40 size, and resizing keeps the point 5, 6; neither is animated. With
    // a duration, resizeWithFrame is.
    controller.relocateWithPoint(5, 6);
    controller.resize(70, 80);
    EXPECT_FLOAT_EQ(made->frame().x, 5);
    EXPECT_FLOAT_EQ(made->frame().y, 6);
    EXPECT_FLOAT_EQ(made->frame().width, 70);
    EXPECT_FLOAT_EQ(made->frame().height, 80);
    EXPECT_TRUE(made->animations().empty());
    controller.resizeWithFrame({0, 0, 100, 100}, 0.25f);
    ASSERT_EQ(made->animations().size(), 1u);
    EXPECT_EQ(made->animations()[0].name, "resize");
    controller.reload();
    EXPECT_EQ(made->reloadCount(), 1);
    made->setTitle("T");
    EXPECT_EQ(controller.executeJavaScript("document.title"), "T");
}

} // namespace
