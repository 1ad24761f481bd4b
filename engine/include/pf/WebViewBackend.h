#pragma once

#include <memory>
#include <pf/WebPage.h>

namespace pf {

/// Makes the platform web views of pf::WebView. Install one with pf::WebView::setBackend; the default is a
/// pf::HeadlessWebViewBackend, as no web engine exists on this system.
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;

    /// A new web view with `frame` (points), not yet on screen and without a delegate. Main thread.
    virtual std::shared_ptr<WebPage> createPage(const WebPage::Rect& frame) = 0;
};

} // namespace pf
