#pragma once

#include <pf/WebPage.h>
#include <string>
#include <vector>

namespace pf {

/// A web view without a web engine: it keeps what pf::WebView asks of it (loads, evaluated script, frame,
/// opacity, screen state) and lets a test or a headless run play the engine's part (finished and failed
/// loads, requests from the page, the page's title).
///
/// ```
/// page->navigate("js-call:hello%20world", pf::WebPage::NAVIGATION_OTHER); // false: the bridge took it
/// page->setTitle("Offer");
/// page->finishLoad();               // bridge injected, listener told (true, "Offer")
/// ```
///
/// Main thread only.
class HeadlessWebPage : public WebPage {
public:
    /// A change of opacity or frame made in an animation.
    struct Animation {
        std::string name;
        float seconds;
    };

    explicit HeadlessWebPage(const Rect& frame);

    void setDelegate(Delegate* delegate) override;
    /// Asks the delegate about `url` as a request of type NAVIGATION_OTHER and, when allowed, starts loading.
    void loadRequest(const std::string& url) override;
    void loadHtml(const std::string& html, const std::string& baseUrl) override;
    void reload() override;
    void stopLoading() override;
    /// Records `script`; answers the title for "document.title" and "" for anything else.
    std::string evaluateScript(const std::string& script) override;
    void setFrame(const Rect& frame, const std::string& animation, float seconds) override;
    void setAlpha(float alpha, const std::string& animation, float seconds) override;
    void setTransparentBackground(bool transparent) override;
    void setOnScreen(bool onScreen) override;
    void bringToFront() override;

    /// A request from the page (a link, a form, a script or frame): asks the delegate and, when allowed,
    /// starts loading `url`. @return whether the delegate allowed it (true without a delegate).
    bool navigate(const std::string& url, NavigationType type);
    /// The load in progress finished: tells the delegate.
    void finishLoad();
    /// The load in progress failed with `errorCode`: tells the delegate.
    void failLoad(int errorCode);
    /// What "document.title" evaluates to from now on.
    void setTitle(const std::string& title);

    Delegate* delegate() const { return m_delegate; }
    /// Every URL whose load started, oldest first.
    const std::vector<std::string>& loads() const { return m_loads; }
    /// The HTML text and base URL of the last loadHtml.
    const std::string& html() const { return m_html; }
    const std::string& baseUrl() const { return m_baseUrl; }
    /// Every evaluated script, oldest first.
    const std::vector<std::string>& scripts() const { return m_scripts; }
    bool isLoading() const { return m_loading; }
    int stopCount() const { return m_stops; }
    int reloadCount() const { return m_reloads; }
    /// The opacity and frame the view ends at (an animation moves toward them).
    float alpha() const { return m_alpha; }
    const Rect& frame() const { return m_frame; }
    bool isTransparent() const { return m_transparent; }
    bool isOnScreen() const { return m_onScreen; }
    /// How often the view was brought to the front.
    int frontCount() const { return m_fronts; }
    /// Every animated change, oldest first.
    const std::vector<Animation>& animations() const { return m_animations; }

private:
    Delegate* m_delegate = nullptr;
    std::vector<std::string> m_loads;
    std::string m_html;
    std::string m_baseUrl;
    std::vector<std::string> m_scripts;
    std::string m_title;
    bool m_loading = false;
    int m_stops = 0;
    int m_reloads = 0;
    float m_alpha = 1;
    Rect m_frame;
    bool m_transparent = false;
    bool m_onScreen = false;
    int m_fronts = 0;
    std::vector<Animation> m_animations;
};

} // namespace pf
