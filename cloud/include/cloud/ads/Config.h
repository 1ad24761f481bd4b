#pragma once

#include <cloud/FormData.h>
#include <lang/Mutex.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace lang::event {
class Link;
}

namespace nimbl {
class Identity;
}

namespace nimbl::ads {

class InstallTracker;

/// What every ad request of a manager says about the device and the app: the common form fields "did" (the
/// device identifier), "mn" (the manufacturer), "sw" and "sh" (the screen size in pixels), "av" ("video=1.1")
/// and "ia" (the installed games of the shared nimbl::ads::InstallTracker, replaced whenever the tracker
/// posts UPDATED; empty until its first list is made on its own thread).
///
/// The configs alive at one time share one tracker: the first makes it, and the last to end cancels its
/// work and waits for its thread, which then waits for no network reply.
///
/// ```
/// nimbl::ads::Config config(identity, 1024, 768);   // throws when the identity has no "ads" service
/// nimbl::FormData form = config.commonRequestData("MainMenuPopup");
/// form.append("ctx", "MainMenuPopup");
/// ```
///
/// Built and destroyed on the main thread; commonRequestData() may be called from any thread.
class Config {
public:
    /// Builds the common form; the first live config creates the shared install tracker.
    /// @throws nimbl::CloudServiceException "Ads service not available (for this id)" (also logged, tag
    ///         "Ads/Config", ERROR) when `identity` is null or does not list the service "ads".
    Config(Identity* identity, int width, int height);

    /// The last live config ends the shared install tracker.
    ~Config();

    /// When this is the last live config, cancels the shared install tracker's work now (it waits for
    /// nothing), so that an owner that ends other work too waits for both at once when this config ends.
    void cancelTrackerIfLast();

    /// When this is the last live config, cancels the shared install tracker and waits for its thread, at
    /// most until the shutdown's deadline (InstallTracker::waitForThread()); false when it still runs then.
    bool waitForTrackerIfLast();

    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    /// A copy of the common form, to which an ad request appends its own fields.
    FormData commonRequestData(const std::string& placement) const;

    /// The targeting parameters of `placement`: none in this system.
    std::map<std::string, std::string> targetingParams(const std::string& placement) const;

    Identity* id() const { return m_identity; }
    int screenWidth() const { return m_width; }
    int screenHeight() const { return m_height; }

    /// Replaces the shared install tracker, ending the previous one; with null the next config creates a new
    /// one (for tests that start over with another registry).
    static void setInstallTracker(const lang::Ptr<InstallTracker>& tracker);

private:
    Identity* m_identity;
    int m_width;
    int m_height;
    FormData m_commonData;
    std::map<std::string, std::string> m_targeting;
    std::map<std::string, std::map<std::string, std::string>> m_placementTargeting;
    lang::Ptr<lang::event::Link> m_trackerLink;
    mutable lang::Mutex m_mutex;
};

} // namespace nimbl::ads
