#pragma once

#include <cloud/ads/ContentView.h>
#include <lang/Ptr.h>
#include <pf/WebViewListener.h>
#include <string>

namespace pf {
class WebView;
}

namespace nimbl::ads {

/// Shows banner and interstitial ads whose content is a web page ("rich-media") or an image, in a
/// transparent platform web view (pf::WebView) over the application at a fixed pixel rectangle.
///
/// ```
/// lang::Ptr<nimbl::ads::WebView> view = new nimbl::ads::WebView(&listener, 704, 0, 320, 50);
/// view->load({{"type", "ad"}, {"adType", "banner"}, {"contentType", "rich-media"}, {"content", url}});
/// // once the page has loaded, the listener hears READY
/// view->show();
/// ```
///
/// A page that loads while the view is not yet ready gets the object `Kavrel.Brellow.Ads` with the functions
/// `trackImpression(adId)` and `trackClick(linkId)`, which reach the listener's adDisplayed and linkClicked.
/// They are defined only in the top page, and only when its origin is that of the ad's content; they carry a
/// key of this load that the view checks, so a frame or page of another origin cannot report for the ad. An
/// image ad becomes a page of the image as a link; only http and https images and links are used. Every link
/// the user taps goes to the listener (openUrlRequested) instead of being followed: http, https and
/// "<scheme>://" links; any other ("javascript:", "data:") is dropped. "adDisplayTimes" limits how often one
/// ad is shown (0 or absent: no limit). Main thread only.
class WebView : public ContentView, public pf::WebViewListener {
public:
    /// A view reporting to `listener` (not owned) at the rectangle `x`, `y`, `width`, `height` in pixels. The
    /// platform web view is made by the first load().
    WebView(ViewListener* listener, int x, int y, int width, int height);
    ~WebView() override;

    /// True when "type" is "ad", "adType" is "banner" or "interstitial" and "contentType" is "rich-media" or
    /// "image".
    static bool canHandle(const Properties& properties);

    /// Loads "content" into the web view; without "content" it only makes the web view.
    void load(const Properties& properties) override;
    /// Reports the rectangle's size, then fades the web view in and reports SHOWN.
    bool show() override;
    /// Hides the web view, reports HIDDEN and a size of 0 by 0; always true.
    bool hide() override;
    bool isLoading() override { return m_loading; }

    // pf::WebViewListener
    void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view) override;
    int onWebViewLinkClicked(const std::string& url, pf::WebView& view) override;
    void onWebViewCallFromJavaScript(const std::string& message, pf::WebView& view) override;

private:
    void injectImagePage();
    void injectPageInterface();

    lang::Ptr<pf::WebView> m_webView;
    bool m_loading = false;
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    std::string m_content;
    std::string m_link;
    bool m_isImage = false;
    bool m_track = false;
    bool m_linkEmbeddable = false;
    /// The key the page's calls must begin with; a new one for every load.
    std::string m_bridgeKey;
};

} // namespace nimbl::ads
