#include <cloud/ads/BrowserController.h>
#include <cloud/ads/EmbeddedBrowser.h>

namespace nimbl::ads {

EmbeddedBrowser::EmbeddedBrowser(const std::function<void()>& onClosed)
    : m_controller(new BrowserController(onClosed)) {}

EmbeddedBrowser::~EmbeddedBrowser() {
    // A transition may still end later: its callback must not reach an owner that is gone.
    m_controller->detach();
}

void EmbeddedBrowser::load(const std::string& url) {
    m_controller->load(url);
}

void EmbeddedBrowser::show() {
    m_controller->present();
}

} // namespace nimbl::ads
