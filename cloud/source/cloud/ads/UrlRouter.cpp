/*
 * Opens ad links: web URLs in an embedded browser if the caller allows it, other nonempty ones
 * through the platform launcher. The browser is made on first use, kept for later URLs and dropped
 * by its callback.
 */
#include <cloud/ads/EmbeddedBrowser.h>
#include <cloud/ads/Manager.h>
#include <cloud/ads/UrlRouter.h>
#include <cloud/ads/Utils.h>
#include <pf/Launcher.h>

namespace nimbl::ads {

UrlRouter::UrlRouter() = default;

UrlRouter::~UrlRouter() = default;

void UrlRouter::handleUrl(const std::string& url, bool embeddable) {
    const std::string prefix = Manager::s_actionUrlPrefix;
    if (!utils::startsWith(url, prefix)) {
        openUrl(url, embeddable);
        return;
    }
    // "<prefix><action>;<target>": the application acts on nothing but the target.
    const std::size_t separator = url.find(';', prefix.size());
    // The first separator counts: after the prefix, "a;x;y" opens "x;y". Without a separator
    // nothing opens.
    if (separator != std::string::npos)
        openUrl(url.substr(separator + 1), embeddable);
}

void UrlRouter::openUrl(const std::string& url, bool embeddable) {
    if (url.empty())
        return;
    if (embeddable && utils::isWebUrl(url)) {
        if (!m_browser)
            m_browser = new EmbeddedBrowser([this] { m_browser = nullptr; });
        m_browser->load(url);
        m_browser->show();
        return;
    }
    pf::Launcher().openURL(url);
}

} // namespace nimbl::ads
