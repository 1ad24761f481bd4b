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

    /// The pages made, oldest first. A page lives as long as its web view, or as long as the back end when
    /// someone else holds it too; the others are forgotten when the next page is made.
    const std::vector<std::shared_ptr<HeadlessWebPage>>& pages() const { return m_pages; }

private:
    std::vector<std::shared_ptr<HeadlessWebPage>> m_pages;
};

} // namespace pf
