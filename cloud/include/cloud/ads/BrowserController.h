#pragma once

#include <functional>
#include <lang/Object.h>
#include <memory>
#include <string>
#include <vector>

namespace nimbl::ads {

class BrowserBackend;

/// The portable logic of the embedded browser (nimbl::ads::EmbeddedBrowser): the toolbar's actions and
/// state, the load accounting, the action menu ("Open in browser", "Copy link", and "Cancel" except on a
/// tablet), the error alert and the presentation transitions. The screen is a nimbl::ads::BrowserBackend,
/// which calls the report operations below.
///
/// The menu acts on the page the user has reached. A link to an address that is not http or https is handed
/// to pf::Launcher, which opens only what it allows; the page never loads it, and when it opened the
/// browser closes. Main thread only.
class BrowserController : public lang::Object {
public:
    /// The action menu's buttons, by index.
    enum ActionButton : int { OPEN_IN_BROWSER = 0, COPY_LINK = 1 };

    /// A controller that calls `onHidden` (may be empty) each time the browser has disappeared.
    explicit BrowserController(std::function<void()> onHidden);
    ~BrowserController() override;

    BrowserController(const BrowserController&) = delete;
    BrowserController& operator=(const BrowserController&) = delete;

    /// Loads `url`, as "http://" followed by it when it has no scheme.
    void load(const std::string& url);
    /// Puts the browser on screen.
    void present();
    /// Stops loading and takes the browser off the screen, once a running transition has ended.
    void dismiss();
    /// Drops the callback: the owner is going away.
    void detach();

    /// @name Toolbar taps
    /// @{
    void closeTapped();
    void refreshTapped();
    void backTapped();
    void fwdTapped();
    void actionTapped();
    /// @}

    /// @name Reports of the back end
    /// @{
    /// The page asks to load `url`; false when the page must not load it.
    bool shouldStartLoad(const std::string& url);
    void pageStarted();
    void pageFinished();
    /// A load failed; `cancelled` for a load that was only interrupted or cancelled, which shows no alert.
    void pageFailed(const std::string& description, bool cancelled);
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    /// The action menu closed with the button `index` (another index: cancelled).
    void actionSheetDismissed(int index);
    void alertDismissed();
    /// @}

    /// The address given to load(), as given.
    const std::string& url() const { return m_url; }
    /// Loads started and not yet finished or failed.
    int pendingLoads() const { return m_pendingLoads; }
    bool isSpinning() const { return m_spinning; }

    /// The back end of every browser; null restores the headless one.
    static void setBackend(std::shared_ptr<BrowserBackend> backend);
    /// The back end in use.
    static BrowserBackend& backend();

private:
    void updateToolbar();
    /// The page the user has reached, or the address given to load() before any page.
    std::string reachedUrl() const;

    std::function<void()> m_onHidden;
    std::string m_url;
    int m_pendingLoads = 0;
    bool m_spinning = false;
    bool m_actionSheetShown = false;
    bool m_alertShown = false;
    bool m_isBeingPresentedOrDismissed = false;
    bool m_dismissWhenVisible = false;
    std::shared_ptr<BrowserBackend> m_backend;
};

} // namespace nimbl::ads
