#pragma once

#include <lang/Ptr.h>
#include <string>

namespace nimbl::ads {

class EmbeddedBrowser;

/// Opens the URLs that ads ask for: an http or https URL that the ad lets open inside the application goes
/// to the embedded browser (made on first use, dropped when it closes); any other URL goes to pf::Launcher,
/// which opens only the addresses it allows ("file:..." opens nothing). An in-app action link
/// "kavrel://<action>;<url>" opens its url the same way; one without ";" opens nothing.
///
/// ```
/// nimbl::ads::UrlRouter router;
/// router.handleUrl("kavrel://offer;https://example.org/offer", true); // the embedded browser
/// router.handleUrl("https://example.org/", false);                   // the system's browser
/// ```
///
/// Main thread only.
class UrlRouter {
public:
    UrlRouter();
    ~UrlRouter();

    UrlRouter(const UrlRouter&) = delete;
    UrlRouter& operator=(const UrlRouter&) = delete;

    /// Opens `url`, or the target of an action link.
    void handleUrl(const std::string& url, bool embeddable);

    /// Opens `url` in the embedded browser or through the launcher; an empty URL opens nothing.
    void openUrl(const std::string& url, bool embeddable);

    /// The embedded browser while it is open, else null.
    EmbeddedBrowser* browser() const { return m_browser.get(); }

private:
    lang::Ptr<EmbeddedBrowser> m_browser;
};

} // namespace nimbl::ads
