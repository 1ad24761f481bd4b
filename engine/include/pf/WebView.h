#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <pf/WebViewBackend.h>
#include <string>

namespace pf {

class WebViewListener;

/// A web view over the application's own view: loads pages, runs script in them and carries calls from
/// the page back to native code through a pf::WebViewListener.
///
/// After every finished load the page gets two bridge functions and a namespace object:
/// `callNativeFunction(message)` reaches the listener's onWebViewCallFromJavaScript with `message`, and
/// `Kavrel.Platform.WebView.show()` and `hide()` show and hide the view; `Kavrel.Platform.WebView.version`
/// is 1. Objects the page defined already keep their other members. A page that defines
/// `Kavrel.Platform.WebView.onVisibilityChanged(visible)` hears every show and hide.
///
/// A link the user taps goes to the listener's onWebViewLinkClicked: 0 refuses it, 2 opens it with the
/// system through pf::Launcher (so only the URLs the launcher allows) and stays on the page, any other
/// answer follows it.
///
/// ```
/// pf::WebView view(0, 0, 640, 100, true);   // pixels, hidden at first
/// view.setListener(&adPage);
/// view.loadUrl("https://example.org/ad.html");
/// view.show();
/// ```
///
/// Main thread only. The pages come from the process-wide pf::WebViewBackend; as no web engine exists on
/// this system the default one is headless (pf::HeadlessWebViewBackend).
class WebView : public lang::Object {
public:
    /// A hidden web view (alpha 0) at the rectangle `x`, `y`, `width`, `height` in pixels (divided by the
    /// main screen's scale, see pf::DeviceInfo::setScreenScale), put over the application's view; with
    /// `transparentBackground` the page's own background shows through.
    WebView(int x, int y, int width, int height, bool transparentBackground);

    /// Takes the view off the screen, detaches the listener and stops any load in progress.
    ~WebView() override;

    /// Loads the page at `url` (UTF-8). A text that is not a URL loads nothing and reports nothing.
    void loadUrl(const std::string& url);

    /// Fades the view in (0.5 s) in front of the other views, and tells the page.
    void show();

    /// Hides the view at once and tells the page.
    void hide();

    /// Makes `listener` the one listener and attaches it to this view; null is ignored (the previous
    /// listener stays).
    void setListener(WebViewListener* listener);

    /// Runs `code` in the page from the page's own timer, after the current script returns, so that a call
    /// made from a page callback does not re-enter the page. Its result is discarded.
    void asyncExecuteJavaScript(std::string code);

    /// Makes every later web view through `backend`; null restores the headless one.
    static void setBackend(std::shared_ptr<WebViewBackend> backend);

private:
    class WebViewImpl;
    lang::Ptr<WebViewImpl> m_impl;
};

} // namespace pf
