#pragma once

#include <cloud/ads/BrowserBackend.h>
#include <string>
#include <vector>

namespace nimbl::ads {

/// An embedded-browser screen without a web engine: it records what it would show, and lets a test or a
/// script play the user's and the web engine's part. Transitions end at the next event processing
/// (lang::event::process). "Copy link" also reaches the desktop's clipboard when a window is open.
///
/// ```
/// auto screen = std::make_shared<nimbl::ads::HeadlessBrowserBackend>();
/// nimbl::ads::BrowserController::setBackend(screen);
/// // ... an ad opens https://example.org/offer
/// screen->finishLoad();
/// screen->followLink("https://example.org/details");
/// ```
class HeadlessBrowserBackend : public BrowserBackend {
public:
    void present(BrowserController& browser) override;
    void dismiss(BrowserController& browser) override;
    void forget(BrowserController& browser) override;
    void loadPage(BrowserController& browser, const std::string& url) override;
    void stopLoading(BrowserController& browser) override;
    void reload(BrowserController& browser) override;
    void goBack(BrowserController& browser) override;
    void goForward(BrowserController& browser) override;
    bool canGoBack(const BrowserController& browser) const override;
    bool canGoForward(const BrowserController& browser) const override;
    std::string currentUrl(const BrowserController& browser) const override;
    void updateToolbar(BrowserController& browser, bool backEnabled, bool forwardEnabled,
                       bool spinning) override;
    void showActionSheet(BrowserController& browser, const std::vector<std::string>& buttons) override;
    void showAlert(BrowserController& browser, const std::string& title, const std::string& message,
                   const std::string& button) override;
    void copyToClipboard(const std::string& text) override;
    bool isTablet() const override { return m_tablet; }

    /// @name Playing the user and the web engine, on the browser shown last
    /// @{
    /// The user taps a link to `url`: loaded when the browser lets the page load it.
    void followLink(const std::string& url);
    void finishLoad();
    void failLoad(const std::string& description, bool cancelled);
    void tapClose();
    void tapAction();
    void tapBack();
    void tapForward();
    void chooseAction(int index);
    void dismissAlert();
    void setTablet(bool tablet) { m_tablet = tablet; }
    /// @}

    /// @name What it shows
    /// @{
    BrowserController* browser() const { return m_browser; }
    bool isVisible() const { return m_visible; }
    /// The pages loaded, oldest first, with the one shown at currentIndex().
    const std::vector<std::string>& history() const { return m_history; }
    std::size_t currentIndex() const { return m_index; }
    bool backEnabled() const { return m_backEnabled; }
    bool forwardEnabled() const { return m_forwardEnabled; }
    bool spinning() const { return m_spinning; }
    /// The buttons of the action menu while it is shown, else empty.
    const std::vector<std::string>& actionSheet() const { return m_actionSheet; }
    /// "<title>: <message>" of the alert while it is shown, else empty.
    const std::string& alert() const { return m_alert; }
    /// Every text copied, oldest first.
    const std::vector<std::string>& clipboard() const { return m_clipboard; }
    int reloads() const { return m_reloads; }
    /// @}

private:
    /// Makes the browser shown last report `report`, when there is one.
    void tell(void (BrowserController::*report)());

    BrowserController* m_browser = nullptr;
    bool m_visible = false;
    bool m_tablet = false;
    std::vector<std::string> m_history;
    std::size_t m_index = 0;
    bool m_backEnabled = false;
    bool m_forwardEnabled = false;
    bool m_spinning = false;
    std::vector<std::string> m_actionSheet;
    std::string m_alert;
    std::vector<std::string> m_clipboard;
    int m_reloads = 0;
};

} // namespace nimbl::ads
