#pragma once

#include <cloud/ads/AdState.h>
#include <memory>
#include <string>

namespace nimbl {
class Identity;
}

namespace nimbl::ads {

class Renderer;

/// Serves named ad placements: for each it fetches an ad from the cloud ads service, picks a view that can
/// present it, shows and hides that view on request, arbitrates between placements by their "priority",
/// runs the display cycle of banners ("adDisplaySeconds" up, "adDisplayIntervalSeconds" down), fetches again
/// when a seen ad's refresh time has come ("nextAvailableSeconds", 60 when absent, never for 0), sends
/// impressions and clicks to the service, and opens the URLs that ads ask for.
///
/// ```
/// if (identity->isServiceAvailable("ads")) {
///     manager = std::make_unique<nimbl::ads::Manager>(identity.get(), context->width(), context->height());
///     manager->addPlacement("MainMenuPopup", this); // this implements nimbl::ads::Renderer
/// }
/// ...
/// manager->show("MainMenuPopup");
/// ```
///
/// A URL an ad asks for opens in the embedded browser when the ad allows it and it is an http or https URL,
/// else through pf::Launcher, which opens only the addresses it allows; an in-app action link
/// ("kavrel://<action>;<url>") opens its url the same way. Fetches and tracking requests run on a worker
/// thread of the manager; everything else, timers included, runs on the main thread, whose event processing
/// (lang::event::process) drives the manager.
class Manager {
public:
    /// The states a view reports.
    using AdState = nimbl::ads::AdState;

    /// The prefix of in-app action links.
    static const char* const s_actionUrlPrefix;

    /// A manager for ad requests on behalf of `identity` (not owned; it must outlive the manager) on a
    /// screen of `width` by `height` pixels.
    /// @throws nimbl::CloudServiceException "Ads service not available (for this id)" when the identity is
    ///         null or does not list the service "ads".
    Manager(Identity* identity, int width, int height);

    /// Cancels the running fetch or tracking request and the install tracker's work when this manager's is
    /// the last ads config, and waits for their threads, which then wait for no network reply; queued
    /// requests are not sent.
    ~Manager();

    /// Cancels every request, download and the install tracker's work (when this manager's is the last
    /// ads config) at once, then waits for their threads, at most until lang::Shutdown::waitEnd(), the
    /// shutdown's one deadline while the program quits. False when one still runs then (noted with
    /// lang::Shutdown::left()): it uses the manager, which must then be left whole rather than destroyed.
    /// Main thread.
    bool waitForWorkers();

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    /// Adds the placement `name` and starts its first fetch; `renderer` (may be null, not owned) draws its
    /// image and rich-media banners. An empty name, or a name already added, changes nothing.
    void addPlacement(const std::string& name, Renderer* renderer);

    /// Asks for the placement's ad to be shown; true when a view was shown by this call. A show asked for
    /// before a banner with a display cycle is ready is carried out when it becomes ready.
    bool show(const std::string& name);

    /// Hides the placement's ad and ends its display cycle.
    void hide(const std::string& name);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace nimbl::ads
