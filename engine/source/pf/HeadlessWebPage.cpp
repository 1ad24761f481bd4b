/*
 * Stands in for a web page without loading anything: it records the calls made on it, and its
 * owner plays the browser through navigate(), finishLoad(), failLoad() and setTitle(). The back
 * end keeps the pages it creates until no one else holds them.
 */
#include <algorithm>
#include <pf/HeadlessWebPage.h>
#include <pf/HeadlessWebViewBackend.h>

namespace pf {

HeadlessWebPage::HeadlessWebPage(const Rect& frame) : m_frame(frame) {}

void HeadlessWebPage::setDelegate(Delegate* delegate) {
    m_delegate = delegate;
}

void HeadlessWebPage::loadRequest(const std::string& url) {
    navigate(url, NAVIGATION_OTHER);
}

void HeadlessWebPage::loadHtml(const std::string& html, const std::string& baseUrl) {
    m_html = html;
    m_baseUrl = baseUrl;
    // HTML loads are recorded under their base URL and do not ask the delegate, unlike navigate().
    m_loads.push_back(baseUrl);
    m_loading = true;
}

void HeadlessWebPage::reload() {
    ++m_reloads;
    m_loading = true;
}

void HeadlessWebPage::stopLoading() {
    ++m_stops;
    m_loading = false;
}

std::string HeadlessWebPage::evaluateScript(const std::string& script) {
    m_scripts.push_back(script);
    // Only this exact script gets an answer, the text last given to setTitle(); others are
    // recorded and return an empty string.
    return script == "document.title" ? m_title : std::string();
}

void HeadlessWebPage::setFrame(const Rect& frame, const std::string& animation, float seconds) {
    m_frame = frame;
    // A change with zero seconds applies at once and leaves no animation record.
    if (seconds > 0) {
        m_animations.push_back({animation, seconds});
    }
}

void HeadlessWebPage::setAlpha(float alpha, const std::string& animation, float seconds) {
    m_alpha = alpha;
    if (seconds > 0) {
        m_animations.push_back({animation, seconds});
    }
}

void HeadlessWebPage::setTransparentBackground(bool transparent) {
    m_transparent = transparent;
}

void HeadlessWebPage::setOnScreen(bool onScreen) {
    m_onScreen = onScreen;
}

void HeadlessWebPage::bringToFront() {
    ++m_fronts;
}

bool HeadlessWebPage::navigate(const std::string& url, NavigationType type) {
    // A refused navigation changes neither the list of loads nor the loading flag; without a
    // delegate every one is accepted.
    if (m_delegate && !m_delegate->shouldStartLoad(url, type)) {
        return false;
    }
    m_loads.push_back(url);
    m_loading = true;
    return true;
}

void HeadlessWebPage::finishLoad() {
    // Cleared before the delegate hears of it, so a load started inside the callback stays marked
    // as loading.
    m_loading = false;
    if (m_delegate) {
        m_delegate->didFinishLoad();
    }
}

void HeadlessWebPage::failLoad(int errorCode) {
    m_loading = false;
    if (m_delegate) {
        m_delegate->didFailLoad(errorCode);
    }
}

void HeadlessWebPage::setTitle(const std::string& title) {
    m_title = title;
}

std::shared_ptr<WebPage> HeadlessWebViewBackend::createPage(const WebPage::Rect& frame) {
    // Pages that only the back end still holds belong to web views that are gone.
    m_pages.erase(
        std::remove_if(m_pages.begin(), m_pages.end(),
                       [](const std::shared_ptr<HeadlessWebPage>& page) { return page.use_count() == 1; }),
        m_pages.end());
    m_pages.push_back(std::make_shared<HeadlessWebPage>(frame));
    // The returned copy raises the count to 2, which keeps the page through later clean-ups while
    // the caller holds it.
    return m_pages.back();
}

} // namespace pf
