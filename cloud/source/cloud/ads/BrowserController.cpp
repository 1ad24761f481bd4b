/*
 * Sits between an ad's web page and the BrowserBackend that shows it: taps become backend calls,
 * while page and view events come back and change the state kept here. A counter of pending loads
 * drives the toolbar's spinner, and a transition flag puts off a dismissal asked for while the
 * view is still appearing or disappearing. The hidden callback runs once the view has gone, unless
 * detach() cleared it first.
 */
#include <cloud/ads/BrowserBackend.h>
#include <cloud/ads/BrowserController.h>
#include <cloud/ads/HeadlessBrowserBackend.h>
#include <cloud/ads/Utils.h>
#include <lang/Ptr.h>
#include <pf/Launcher.h>
#include <utility>

namespace nimbl::ads {

namespace {

std::shared_ptr<BrowserBackend>& installedBackend() {
    static std::shared_ptr<BrowserBackend> s_backend = std::make_shared<HeadlessBrowserBackend>();
    return s_backend;
}

bool hasScheme(const std::string& url) {
    return url.find("://") != std::string::npos;
}

} // namespace

BrowserController::BrowserController(std::function<void()> onHidden)
    : m_onHidden(std::move(onHidden)), m_backend(installedBackend()) {}

BrowserController::~BrowserController() {
    m_backend->forget(*this);
}

// Affects only controllers made afterwards, since each one keeps the backend it was constructed
// with. Null brings back a new headless backend, so the installed one is never null.
void BrowserController::setBackend(std::shared_ptr<BrowserBackend> backend) {
    installedBackend() = backend ? std::move(backend) : std::make_shared<HeadlessBrowserBackend>();
}

BrowserBackend& BrowserController::backend() {
    return *installedBackend();
}

void BrowserController::load(const std::string& url) {
    m_url = url;
    m_backend->loadPage(*this, hasScheme(url) ? url : "http://" + url);
}

void BrowserController::present() {
    // A dismissal asked for while the view was disappearing leaves this flag set; without the
    // reset the next showing would close as soon as it had appeared.
    m_dismissWhenVisible = false;
    m_backend->present(*this);
}

void BrowserController::dismiss() {
    m_backend->stopLoading(*this);
    m_pendingLoads = 0;
    updateToolbar();
    // During a transition the request is only noted, and viewDidAppear() calls dismiss() again
    // once the view is up.
    if (m_isBeingPresentedOrDismissed) {
        m_dismissWhenVisible = true;
        return;
    }
    m_backend->dismiss(*this);
}

void BrowserController::detach() {
    m_onHidden = nullptr;
}

void BrowserController::closeTapped() {
    dismiss();
}

void BrowserController::refreshTapped() {
    m_backend->reload(*this);
}

void BrowserController::backTapped() {
    m_backend->goBack(*this);
}

void BrowserController::fwdTapped() {
    m_backend->goForward(*this);
}

void BrowserController::actionTapped() {
    if (m_actionSheetShown)
        return;
    m_actionSheetShown = true;
    std::vector<std::string> buttons{"Open in browser", "Copy link"};
    if (!m_backend->isTablet())
        buttons.emplace_back("Cancel");
    m_backend->showActionSheet(*this, buttons);
}

// Returns true when the page itself may load the URL. Any other link goes to the launcher, and the
// browser closes if that opened it.
bool BrowserController::shouldStartLoad(const std::string& url) {
    updateToolbar();
    if (utils::isWebUrl(url))
        return true;
    // Another program's link: only what the launcher allows opens, and never inside the page.
    if (pf::Launcher().openURL(url))
        dismiss();
    return false;
}

void BrowserController::pageStarted() {
    ++m_pendingLoads;
    updateToolbar();
}

void BrowserController::pageFinished() {
    // dismiss() sets the counter to zero, so a late report may find nothing pending: after two
    // starts and a dismissal, a finish leaves it at 0 rather than -1.
    if (m_pendingLoads > 0)
        --m_pendingLoads;
    updateToolbar();
}

void BrowserController::pageFailed(const std::string& description, bool cancelled) {
    if (m_pendingLoads > 0)
        --m_pendingLoads;
    updateToolbar();
    // A cancelled load is no error to show, and failures that arrive while an alert is up are
    // dropped rather than stacked.
    if (cancelled || m_alertShown)
        return;
    m_alertShown = true;
    m_backend->showAlert(*this, "Error", description, "OK");
}

void BrowserController::viewWillAppear() {
    m_isBeingPresentedOrDismissed = true;
}

void BrowserController::viewDidAppear() {
    m_isBeingPresentedOrDismissed = false;
    if (m_dismissWhenVisible) {
        m_dismissWhenVisible = false;
        dismiss();
    }
}

void BrowserController::viewWillDisappear() {
    m_isBeingPresentedOrDismissed = true;
}

void BrowserController::viewDidDisappear() {
    m_isBeingPresentedOrDismissed = false;
    if (!m_onHidden)
        return;
    // The callback may drop the last reference to the browser, and so to this controller.
    const lang::Ptr<BrowserController> self(this);
    // Called through a copy, because the callback may lead to detach(), which would clear
    // m_onHidden while it runs.
    const std::function<void()> onHidden = m_onHidden;
    onHidden();
}

void BrowserController::actionSheetDismissed(int index) {
    m_actionSheetShown = false;
    const std::string url = reachedUrl();
    if (index == OPEN_IN_BROWSER)
        pf::Launcher().openURL(url);
    else if (index == COPY_LINK)
        m_backend->copyToClipboard(url);
}

void BrowserController::alertDismissed() {
    m_alertShown = false;
}

void BrowserController::updateToolbar() {
    m_spinning = m_pendingLoads > 0;
    m_backend->updateToolbar(*this, m_backend->canGoBack(*this), m_backend->canGoForward(*this), m_spinning);
}

std::string BrowserController::reachedUrl() const {
    const std::string current = m_backend->currentUrl(*this);
    return current.empty() ? m_url : current;
}

} // namespace nimbl::ads
