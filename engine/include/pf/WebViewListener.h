#pragma once

#include <string>

namespace pf {

class WebView;

/// Hears a pf::WebView: finished page loads, tapped links and calls from the page's script, on the main
/// thread. Owned by its user, who keeps it alive while the web view may call it.
class WebViewListener {
public:
    /// What onWebViewLinkClicked answers.
    enum LinkAction : int {
        LINK_REFUSE = 0,     ///< do not follow the link
        LINK_FOLLOW = 1,     ///< follow it in the view (so does every value but 0 and 2)
        LINK_OPEN_SYSTEM = 2 ///< open it with the system, outside the application, and stay on the page
    };

    virtual ~WebViewListener() = default;

    /// A page load ended: `ok` with the page's title, or not `ok` with an empty title.
    virtual void onWebViewPageLoaded(bool ok, const std::string& title, WebView& view) = 0;

    /// The user tapped a link to `url`. @return a LinkAction value.
    virtual int onWebViewLinkClicked(const std::string& url, WebView& view) = 0;

    /// The page called `callNativeFunction(message)`.
    virtual void onWebViewCallFromJavaScript(const std::string& message, WebView& view) = 0;

    /// The web view this listener was last attached to with pf::WebView::setListener; null before.
    WebView* webView() const { return m_webView; }

private:
    friend class WebView;
    WebView* m_webView = nullptr;
};

} // namespace pf
