/*
 * Plays the part of a browser view without fetching or drawing anything: history, toolbar, action
 * sheet and alert are plain fields. Calls from a BrowserController change these fields, and the
 * methods for taps, links and load results send the matching event back to the browser last
 * presented or loaded. That browser is held by a plain pointer, so forget() must clear it before
 * the controller is gone. A started load stays pending until finishLoad() or failLoad() reports on
 * it.
 */
#include <cloud/ads/BrowserController.h>
#include <cloud/ads/HeadlessBrowserBackend.h>
#include <lang/EventQueue.h>
#include <lang/Ptr.h>
#include <pf/Clipboard.h>

namespace nimbl::ads {

namespace {

/// Runs `step` on the browser at the next event processing, as a transition's end; the browser lives until
/// then.
void endTransition(BrowserController& browser, void (BrowserController::*step)()) {
    lang::Ptr<BrowserController> kept(&browser);
    // Queued rather than called directly, so that there is a time between the two view events in
    // which the controller sees itself in transition and puts off a dismissal.
    lang::event::detail::addQueue(0.0f, [kept, step] { ((*kept).*step)(); });
}

} // namespace

void HeadlessBrowserBackend::present(BrowserController& browser) {
    m_browser = &browser;
    m_visible = true;
    browser.viewWillAppear();
    endTransition(browser, &BrowserController::viewDidAppear);
}

void HeadlessBrowserBackend::dismiss(BrowserController& browser) {
    // Another browser may have taken over since; its visibility must not change, though the one
    // dismissed still gets its view events.
    if (m_browser == &browser)
        m_visible = false;
    browser.viewWillDisappear();
    endTransition(browser, &BrowserController::viewDidDisappear);
}

void HeadlessBrowserBackend::forget(BrowserController& browser) {
    if (m_browser != &browser)
        return;
    m_browser = nullptr;
    m_visible = false;
}

void HeadlessBrowserBackend::loadPage(BrowserController& browser, const std::string& url) {
    m_browser = &browser;
    // A new page drops the forward entries: with pages A, B, C and index 0, loading D leaves A, D
    // and index 1. An empty history is skipped, as resizing it to 1 would add a blank entry.
    if (!m_history.empty())
        m_history.resize(m_index + 1);
    m_history.push_back(url);
    m_index = m_history.size() - 1;
    browser.pageStarted();
}

void HeadlessBrowserBackend::stopLoading(BrowserController&) {}

void HeadlessBrowserBackend::reload(BrowserController& browser) {
    ++m_reloads;
    browser.pageStarted();
}

void HeadlessBrowserBackend::goBack(BrowserController& browser) {
    if (!canGoBack(browser))
        return;
    // The index moves before the report, because pageStarted() updates the toolbar, which asks
    // canGoBack() and canGoForward() again.
    --m_index;
    browser.pageStarted();
}

void HeadlessBrowserBackend::goForward(BrowserController& browser) {
    if (!canGoForward(browser))
        return;
    ++m_index;
    browser.pageStarted();
}

bool HeadlessBrowserBackend::canGoBack(const BrowserController&) const {
    return m_index > 0;
}

bool HeadlessBrowserBackend::canGoForward(const BrowserController&) const {
    // Adding to the index instead of subtracting from the size keeps an empty history right: 1 < 0
    // is false, whereas 0 - 1 would wrap around to a huge number.
    return m_index + 1 < m_history.size();
}

std::string HeadlessBrowserBackend::currentUrl(const BrowserController&) const {
    return m_history.empty() ? std::string() : m_history[m_index];
}

void HeadlessBrowserBackend::updateToolbar(BrowserController&, bool backEnabled, bool forwardEnabled,
                                           bool spinning) {
    m_backEnabled = backEnabled;
    m_forwardEnabled = forwardEnabled;
    m_spinning = spinning;
}

void HeadlessBrowserBackend::showActionSheet(BrowserController&, const std::vector<std::string>& buttons) {
    m_actionSheet = buttons;
}

void HeadlessBrowserBackend::showAlert(BrowserController&, const std::string& title,
                                       const std::string& message, const std::string&) {
    // Title and message are joined for reading back, as in "Error: timeout"; the button's label is
    // not kept.
    m_alert = title + ": " + message;
}

void HeadlessBrowserBackend::copyToClipboard(const std::string& text) {
    m_clipboard.push_back(text);
    pf::copyToDesktopClipboard(text);
}

void HeadlessBrowserBackend::followLink(const std::string& url) {
    // The controller decides first, as it does for a link in a real page: on false nothing enters
    // the history, and the browser may already be closing.
    if (m_browser && m_browser->shouldStartLoad(url))
        loadPage(*m_browser, url);
}

void HeadlessBrowserBackend::finishLoad() {
    tell(&BrowserController::pageFinished);
}

void HeadlessBrowserBackend::failLoad(const std::string& description, bool cancelled) {
    if (m_browser)
        m_browser->pageFailed(description, cancelled);
}

void HeadlessBrowserBackend::tapClose() {
    tell(&BrowserController::closeTapped);
}

void HeadlessBrowserBackend::tapAction() {
    tell(&BrowserController::actionTapped);
}

void HeadlessBrowserBackend::tapBack() {
    tell(&BrowserController::backTapped);
}

void HeadlessBrowserBackend::tapForward() {
    tell(&BrowserController::fwdTapped);
}

void HeadlessBrowserBackend::chooseAction(int index) {
    // The sheet goes even when no browser is left to hear of the choice.
    m_actionSheet.clear();
    if (m_browser)
        m_browser->actionSheetDismissed(index);
}

void HeadlessBrowserBackend::dismissAlert() {
    m_alert.clear();
    tell(&BrowserController::alertDismissed);
}

// Passes an event on to the current browser; with none, or after forget(), it does nothing.
void HeadlessBrowserBackend::tell(void (BrowserController::*report)()) {
    if (m_browser)
        (m_browser->*report)();
}

} // namespace nimbl::ads
