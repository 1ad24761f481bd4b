#pragma once

#include <memory>
#include <pf/WebPage.h>
#include <string>
#include <vector>

namespace pf {

class WebView;
class WebViewListener;

/// The controller of one platform web view: it owns the page, is its delegate and keeps the portable part
/// of the bridge (injected script, URL decisions, listener calls, showing and hiding). Main thread only.
class KVWebViewController : public WebPage::Delegate {
public:
    /// The namespace object the page gets, its functions and version.
    static const char* const NAMESPACE;
    static constexpr int VERSION = 1;
    /// The seconds of the show fade.
    static constexpr float SHOW_FADE_SECONDS = 0.5f;

    /// A controller over a new page from `page` placed at `viewRect` (points), hidden, with or without a
    /// transparent background; the page is not on screen yet.
    KVWebViewController(std::shared_ptr<WebPage> page, const WebPage::Rect& viewRect,
                        bool transparentBackground);
    /// Stops any load in progress and silences the page.
    ~KVWebViewController() override;
    KVWebViewController(const KVWebViewController&) = delete;
    KVWebViewController& operator=(const KVWebViewController&) = delete;

    /// The listener and the facade it is told about; a null listener silences the controller.
    void setListener(WebViewListener* listener, WebView* view);

    /// Loads `url`; a text that is not a URL does nothing.
    void loadUrl(const std::string& url);
    /// Loads the bundle file `directory`/`name`.`extension` as HTML text with its file URL as base; nothing
    /// happens when the path lacks a part, leaves the bundle, or the file is missing or unreadable.
    void loadLocalUrl(const std::string& directory, const std::string& name, const std::string& extension);
    void reload();
    /// Moves the view's origin, keeping its size.
    void relocateWithPoint(float x, float y);
    /// Sets the view's size, keeping its origin.
    void resize(float width, float height);
    /// Sets the view's frame, animated under the name "resize" when `seconds` > 0.
    void resizeWithFrame(const WebPage::Rect& frame, float seconds);
    /// Evaluates `code` at once. @return its result text.
    std::string executeJavaScript(const std::string& code);
    /// Runs `code` from the page's timer; the result is discarded.
    void asyncExecuteJavaScript(const std::string& code);

    void show();
    void hide();
    /// Puts the view on the screen or takes it off.
    void setOnScreen(bool onScreen);

    const WebPage::Rect& viewRect() const { return m_viewRect; }

    /// The namespace code for `ns` (split at "."), `functions` and `version`: each level is made only when
    /// the page has none, then the members are set.
    static std::string assembleInjectionCode(const std::string& ns, const std::vector<std::string>& functions,
                                             int version);

    /// Decodes the percent escapes of `text`. @return false when an escape is malformed or the bytes are
    /// not UTF-8 text.
    static bool decodePercentEscapes(const std::string& text, std::string* decoded);

    /// Whether the platform can make a URL of `text`: an absolute URL of printable ASCII without blanks,
    /// whose percent escapes are well formed.
    static bool isParsableUrl(const std::string& text);

    // WebPage::Delegate
    bool shouldStartLoad(const std::string& url, WebPage::NavigationType type) override;
    void didFinishLoad() override;
    void didFailLoad(int errorCode) override;

private:
    void injectJSToLuaInterface();
    void injectJSToNativeInterface();
    void dispatchCallFromJavaScript(const std::string& functionName);
    void onVisibilityChanged(bool visible);
    std::string pageTitle();

    std::shared_ptr<WebPage> m_webView;
    WebPage::Rect m_viewRect;
    WebViewListener* m_webViewObserver = nullptr;
    WebView* m_view = nullptr;
    bool m_createWithTransparentBackground;
};

} // namespace pf
