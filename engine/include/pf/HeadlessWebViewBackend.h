#pragma once

#include <memory>
#include <pf/HeadlessWebPage.h>
#include <pf/WebViewBackend.h>
#include <vector>

namespace pf {

/// Makes pf::HeadlessWebPage web views and keeps them, so that a test can play the web engine's part.
///
/// ```
/// auto backend = std::make_shared<pf::HeadlessWebViewBackend>();
/// pf::WebView::setBackend(backend);
/// pf::WebView view(0, 0, 320, 50, false);
/// backend->pages().back()->finishLoad();
/// ```
class HeadlessWebViewBackend : public WebViewBackend {
public:
    std::shared_ptr<WebPage> createPage(const WebPage::Rect& frame) override;

    /// Every page made, oldest first; they live as long as the back end.
    const std::vector<std::shared_ptr<HeadlessWebPage>>& pages() const { return m_pages; }

private:
    std::vector<std::shared_ptr<HeadlessWebPage>> m_pages;
};

} // namespace pf
