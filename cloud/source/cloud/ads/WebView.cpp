/*
 * Shows banner and interstitial ads, either rich media or a single image, in a platform web view
 * that the first load() creates. Each load makes a fresh bridge key; once the page has loaded,
 * scripts are injected that build the image page where needed and give the page its tracking
 * functions. Those functions call back with the key in front, and only messages that carry the
 * current key reach the listener. Tapped links go to the listener too, and the web view is told to
 * refuse them itself.
 */
#include <cloud/ads/Utils.h>
#include <cloud/ads/ViewListener.h>
#include <cloud/ads/WebView.h>
#include <lang/Log.h>
#include <lang/String.h>
#include <pf/UUID.h>
#include <pf/WebView.h>
#include <util/JSON.h>

namespace nimbl::ads {

namespace {

const char* const WEB_VIEW_TAG = "Ads/WebView";

/// `text` as a JavaScript string literal: JSON-encoded, with the two line separators that end a line in
/// older script engines escaped too.
std::string scriptLiteral(const std::string& text) {
    std::string literal = util::JSON(text).toString();
    for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        // Each separator is three UTF-8 bytes that differ only in the last, which picks the
        // escape. The search resumes at the replacement, which is plain ASCII and so cannot match
        // again.
        for (std::size_t at = literal.find(separator); at != std::string::npos;
             at = literal.find(separator, at))
            literal.replace(at, 3, separator[2] == '\xA8' ? "\\u2028" : "\\u2029");
    }
    return literal;
}

/// Whether a tapped link may be handed on: web links and "<scheme>://" links (the manager's in-app actions,
/// other applications); never script or data URLs.
bool isFollowableLink(const std::string& url) {
    if (utils::isWebUrl(url))
        return true;
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || url.compare(colon, 3, "://") != 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '+' || c == '-' || c == '.';
        if (!schemeChar)
            return false;
    }
    return true;
}

} // namespace

WebView::WebView(ViewListener* listener, int x, int y, int width, int height)
    : ContentView(listener, &WebView::canHandle), m_x(x), m_y(y), m_width(width), m_height(height) {}

WebView::~WebView() = default;

bool WebView::canHandle(const Properties& properties) {
    const std::string adType = utils::property(properties, "adType");
    const std::string contentType = utils::property(properties, "contentType");
    return utils::property(properties, "type") == "ad" && (adType == "banner" || adType == "interstitial") &&
           (contentType == "rich-media" || contentType == "image");
}

void WebView::load(const Properties& properties) {
    if (!m_webView) {
        m_webView = new pf::WebView(m_x, m_y, m_width, m_height, true);
        m_webView->setListener(this);
    }
    const auto content = properties.find("content");
    if (content == properties.end())
        return;
    const bool isImage = utils::property(properties, "contentType") == "image";
    // Refused before any member changes, so content loaded earlier keeps its address, key and
    // state.
    if (isImage && !utils::isWebUrl(content->second)) {
        lang::log::log(WEB_VIEW_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Refused an image ad that is not an http or https URL");
        return;
    }
    m_content = content->second;
    // A new key for each load: a message still on its way from the previous page no longer matches
    // in onWebViewCallFromJavaScript().
    m_bridgeKey = pf::UUID().generateUUID();
    // Not being ready is also what makes onWebViewPageLoaded() inject the scripts, so this must
    // come before loadUrl().
    setReady(false);
    m_loading = true;
    m_isImage = isImage;
    if (m_isImage)
        m_link = utils::property(properties, "link");
    m_track = utils::property(properties, "track") == "true";
    m_linkEmbeddable = utils::property(properties, "linkEmbeddable") == "true";
    startDisplayCount(properties);
    m_webView->loadUrl(m_content);
}

void WebView::onWebViewPageLoaded(bool ok, const std::string&, pf::WebView&) {
    // Only the first page after a load() gets the scripts; a page that loads while the view is
    // ready does not.
    if (!isReady()) {
        if (m_isImage)
            injectImagePage();
        injectPageInterface();
    }
    setReady(ok);
    m_loading = false;
    // A page that finishes while the ad is on screen does not take its state back from SHOWN to
    // READY.
    if (ok && !isVisible())
        listener()->stateChanged(this, AdState::READY);
}

void WebView::injectImagePage() {
    // A link that is not a web URL becomes empty; the script then sets no href, and the image
    // shows without leading anywhere.
    const std::string link = utils::isWebUrl(m_link) ? m_link : std::string();
    m_webView->asyncExecuteJavaScript(
        "(function () {"
        "  var anchor = document.createElement('a');"
        "  var link = " + scriptLiteral(link) + ";"
        "  if (link) anchor.setAttribute('href', link);"
        "  anchor.setAttribute('target', '_blank');"
        "  var image = document.createElement('img');"
        "  image.setAttribute('src', " + scriptLiteral(m_content) + ");"
        "  anchor.appendChild(image);"
        "  document.body.innerHTML = '';"
        "  document.body.appendChild(anchor);"
        "  document.ontouchmove = function (event) { event.preventDefault(); };"
        "  document.body.style.webkitUserSelect = 'none';"
        "  document.body.style.webkitTouchCallout = 'none';"
        "  document.body.style.webkitTapHighlightColor = 'rgba(0,0,0,0)';"
        "})();");
}

void WebView::injectPageInterface() {
    // Without a web origin to compare with, the page gets neither the key nor the tracking
    // functions.
    const std::string origin = utils::webOrigin(m_content);
    if (origin.empty())
        return;
    // The script checks again inside the page, since a redirect may have led away from the origin
    // of m_content: the key is set only in the top window and on that same origin.
    m_webView->asyncExecuteJavaScript(
        "(function () {"
        "  if (window.top !== window.self || window.location.origin !== " + scriptLiteral(origin) +
        ") return;"
        "  var key = " + scriptLiteral(m_bridgeKey) + ";"
        "  if (typeof window.Kavrel === 'undefined') window.Kavrel = {};"
        "  if (typeof Kavrel.Brellow === 'undefined') Kavrel.Brellow = {};"
        "  if (typeof Kavrel.Brellow.Ads === 'undefined') Kavrel.Brellow.Ads = {};"
        "  Kavrel.Brellow.Ads.trackImpression = function (adId) {"
        "    callNativeFunction(key + ' trackImpression ' + adId); };"
        "  Kavrel.Brellow.Ads.trackClick = function (linkId) {"
        "    callNativeFunction(key + ' trackClick ' + linkId); };"
        "})();");
}

bool WebView::show() {
    if (!m_webView || !mayShow())
        return false;
    markShown();
    // The listener learns the size before the view appears; hide() goes the other way and reports
    // 0 by 0 last.
    listener()->sizeChanged(this, m_width, m_height);
    m_webView->show();
    listener()->stateChanged(this, AdState::SHOWN);
    // Displays and taps counted here carry an empty id, whereas those the page reports through the
    // bridge carry the id it passed.
    if (m_track)
        listener()->adDisplayed(this, std::string());
    return true;
}

bool WebView::hide() {
    if (m_webView && isVisible()) {
        setVisible(false);
        m_webView->hide();
        listener()->stateChanged(this, AdState::HIDDEN);
        listener()->sizeChanged(this, 0, 0);
    }
    return true;
}

int WebView::onWebViewLinkClicked(const std::string& url, pf::WebView&) {
    if (!url.empty() && isFollowableLink(url)) {
        if (m_track)
            listener()->linkClicked(this, std::string());
        listener()->openUrlRequested(this, url, m_linkEmbeddable);
    }
    // Refused whether or not the link was handed on, because opening it is left to the listener.
    return LINK_REFUSE;
}

void WebView::onWebViewCallFromJavaScript(const std::string& message, pf::WebView&) {
    const std::vector<std::string> parts = lang::string::split(message, " ");
    // A message reads "<key> <command> <id>", so "K trackClick 42" gives three parts and reports a
    // click on 42. The key is empty until the first accepted load, and no message passes before
    // then.
    if (m_bridgeKey.empty() || parts.size() < 3 || parts[0] != m_bridgeKey)
        return;
    if (parts[1] == "trackImpression")
        listener()->adDisplayed(this, parts[2]);
    else if (parts[1] == "trackClick")
        listener()->linkClicked(this, parts[2]);
}

} // namespace nimbl::ads
