#pragma once

#include <functional>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace nimbl::ads {

class BrowserController;

/// A full-screen browser inside the application for the web links of ads: a page under a toolbar (close,
/// activity spinner, reload, back, forward, action), an action menu that opens the page in the system's
/// browser or copies its address, and an alert for pages that fail to load. When the browser has
/// disappeared it calls the callback it was made with.
///
/// ```
/// browser = new nimbl::ads::EmbeddedBrowser([this] { browser = nullptr; });
/// browser->load("https://example.org/offer");
/// browser->show();
/// ```
///
/// The screen itself is the process-wide nimbl::ads::BrowserBackend (a headless one unless another is set).
/// Main thread only.
class EmbeddedBrowser : public lang::Object {
public:
    /// A browser that calls `onClosed` (may be empty) once it has disappeared; the callback may drop the
    /// last reference to the browser.
    explicit EmbeddedBrowser(const std::function<void()>& onClosed);
    ~EmbeddedBrowser() override;

    EmbeddedBrowser(const EmbeddedBrowser&) = delete;
    EmbeddedBrowser& operator=(const EmbeddedBrowser&) = delete;

    /// Loads `url`; a text without a scheme is loaded as "http://" followed by it.
    void load(const std::string& url);

    /// Puts the browser on screen.
    void show();

    /// The portable logic behind the screen, which the back end reports to.
    BrowserController& controller() { return *m_controller; }

private:
    lang::Ptr<BrowserController> m_controller;
};

} // namespace nimbl::ads
