#pragma once

#include <string>
#include <vector>

namespace nimbl::ads {

class BrowserController;

/// The screen of the embedded browser: the narrow seam between its portable logic
/// (nimbl::ads::BrowserController) and a platform's views. A back end shows what the controller asks for
/// and reports back to it: the transitions (viewWillAppear() to viewDidDisappear()), the page's loads
/// (pageStarted(), pageFinished(), pageFailed()), the links the user follows (shouldStartLoad()), the
/// toolbar taps and the choices of the action menu and the alert. Main thread only.
///
/// Install one with BrowserController::setBackend; nimbl::ads::HeadlessBrowserBackend is the default.
class BrowserBackend {
public:
    virtual ~BrowserBackend() = default;

    /// Puts the browser over the application's top-most screen; reports viewWillAppear() and, when the
    /// transition has ended, viewDidAppear().
    virtual void present(BrowserController& browser) = 0;

    /// Takes the browser off the screen; reports viewWillDisappear() and, when the transition has ended,
    /// viewDidDisappear().
    virtual void dismiss(BrowserController& browser) = 0;

    /// The controller is going away: forget it.
    virtual void forget(BrowserController& browser) = 0;

    virtual void loadPage(BrowserController& browser, const std::string& url) = 0;
    virtual void stopLoading(BrowserController& browser) = 0;
    virtual void reload(BrowserController& browser) = 0;
    virtual void goBack(BrowserController& browser) = 0;
    virtual void goForward(BrowserController& browser) = 0;
    virtual bool canGoBack(const BrowserController& browser) const = 0;
    virtual bool canGoForward(const BrowserController& browser) const = 0;

    /// The address of the page the user has reached; empty before the first load.
    virtual std::string currentUrl(const BrowserController& browser) const = 0;

    /// Shows the toolbar's state: whether back and forward are enabled and the spinner turns.
    virtual void updateToolbar(BrowserController& browser, bool backEnabled, bool forwardEnabled,
                               bool spinning) = 0;

    /// Shows the action menu with these buttons; the choice comes back as actionSheetDismissed(index).
    virtual void showActionSheet(BrowserController& browser, const std::vector<std::string>& buttons) = 0;

    /// Shows an alert with one button; its end comes back as alertDismissed().
    virtual void showAlert(BrowserController& browser, const std::string& title, const std::string& message,
                           const std::string& button) = 0;

    /// Puts `text` on the system's clipboard.
    virtual void copyToClipboard(const std::string& text) = 0;

    /// Whether the device is a tablet, whose action menu has no "Cancel" button.
    virtual bool isTablet() const = 0;
};

} // namespace nimbl::ads
