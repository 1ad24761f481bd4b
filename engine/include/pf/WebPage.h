#pragma once

#include <string>

namespace pf {

/// One platform web view as pf::WebView drives it: the narrow seam between the portable bridge (injected
/// script, URL decisions, listener calls, showing and hiding) and a web engine.
///
/// The page reports to its delegate on the main thread: every load request before it starts, every
/// finished load and every failed one. No web engine exists on this system; pf::HeadlessWebPage keeps the
/// page's state for tests and headless runs. A back end (pf::WebViewBackend) makes the pages.
class WebPage {
public:
    /// A rectangle in points.
    struct Rect {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };

    /// What started a load request.
    enum NavigationType : int {
        NAVIGATION_LINK_CLICKED = 0,
        NAVIGATION_FORM_SUBMITTED = 1,
        NAVIGATION_BACK_FORWARD = 2,
        NAVIGATION_RELOAD = 3,
        NAVIGATION_FORM_RESUBMITTED = 4,
        NAVIGATION_OTHER = 5,
    };

    /// The load error a page reports when a load was stopped, for instance by a refused request.
    static constexpr int ERROR_CANCELLED = -999;

    /// Hears the page, on the main thread.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        /// A load of `url` (the request's absolute text) is about to start. @return false to refuse it.
        virtual bool shouldStartLoad(const std::string& url, NavigationType type) = 0;
        /// A page finished loading.
        virtual void didFinishLoad() = 0;
        /// A load failed with the URL-loading error `errorCode` (ERROR_CANCELLED when it was stopped).
        virtual void didFailLoad(int errorCode) = 0;
    };

    virtual ~WebPage() = default;

    /// Makes `delegate` hear the page from now on; null silences it.
    virtual void setDelegate(Delegate* delegate) = 0;

    /// Loads a request for the absolute URL `url`.
    virtual void loadRequest(const std::string& url) = 0;

    /// Loads `html` as the page's text, resolving its relative links against `baseUrl`.
    virtual void loadHtml(const std::string& html, const std::string& baseUrl) = 0;

    /// Loads the current page again.
    virtual void reload() = 0;

    /// Stops the load in progress, if any.
    virtual void stopLoading() = 0;

    /// Evaluates `script` in the page at once. @return the result as text; empty when it has none.
    virtual std::string evaluateScript(const std::string& script) = 0;

    /// Places the view at `frame`; over `seconds` in an animation called `animation` when `seconds` > 0.
    virtual void setFrame(const Rect& frame, const std::string& animation, float seconds) = 0;

    /// Sets the view's opacity; over `seconds`, starting from its current state, in an animation called
    /// `animation` when `seconds` > 0.
    virtual void setAlpha(float alpha, const std::string& animation, float seconds) = 0;

    /// A see-through view (not opaque, clear background) or an opaque one.
    virtual void setTransparentBackground(bool transparent) = 0;

    /// Puts the view on the screen, over the application's own view, or takes it off.
    virtual void setOnScreen(bool onScreen) = 0;

    /// Brings the view in front of the other views over the application's view.
    virtual void bringToFront() = 0;
};

} // namespace pf
