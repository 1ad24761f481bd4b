/*
 * Places a web page on screen and passes the calls made on it to a controller. The constructor
 * scales the rectangle and takes a page from the backend that is current at that moment, so
 * setBackend() matters only to views made later.
 */
#include "pf/BackendSlot.h"
#include "pf/KVWebViewController.h"

#include <pf/DeviceInfo.h>
#include <pf/HeadlessWebViewBackend.h>
#include <pf/WebView.h>
#include <pf/WebViewListener.h>
#include <utility>

namespace pf {

namespace {

detail::BackendSlot<WebViewBackend>& webViewSlot() {
    static detail::BackendSlot<WebViewBackend> slot(
        [] { return std::make_shared<HeadlessWebViewBackend>(); });
    return slot;
}

} // namespace

class WebView::WebViewImpl : public lang::Object {
public:
    WebViewImpl(const WebPage::Rect& rect, bool transparentBackground)
        : controller(webViewSlot().get()->createPage(rect), rect, transparentBackground) {}

    ~WebViewImpl() override {
        // This body runs before the controller member is destroyed, so the page is off screen and
        // the listener detached by then.
        controller.setOnScreen(false);
        controller.setListener(nullptr, nullptr);
    }

    KVWebViewController controller;
};

WebView::WebView(int x, int y, int width, int height, bool transparentBackground) {
    // 160 ppi counts as scale 1. At 320 ppi the scale is 2, and a width of 640 becomes 320.
    const float scale = static_cast<float>(DeviceInfo().getPPI()) / 160.0f;
    const WebPage::Rect rect{static_cast<float>(x) / scale, static_cast<float>(y) / scale,
                             static_cast<float>(width) / scale, static_cast<float>(height) / scale};
    m_impl = new WebViewImpl(rect, transparentBackground);
    m_impl->controller.setOnScreen(true);
}

WebView::~WebView() = default;

void WebView::loadUrl(const std::string& url) {
    m_impl->controller.loadUrl(url);
}

void WebView::show() {
    m_impl->controller.show();
}

void WebView::hide() {
    m_impl->controller.hide();
}

void WebView::setListener(WebViewListener* listener) {
    // A null listener is ignored, so the current one stays attached.
    if (!listener) {
        return;
    }
    // Set before the controller learns of the listener, so the view is known by its first
    // callback.
    listener->m_webView = this;
    m_impl->controller.setListener(listener, this);
}

void WebView::asyncExecuteJavaScript(std::string code) {
    m_impl->controller.asyncExecuteJavaScript(code);
}

void WebView::setBackend(std::shared_ptr<WebViewBackend> backend) {
    webViewSlot().set(std::move(backend));
}

} // namespace pf
