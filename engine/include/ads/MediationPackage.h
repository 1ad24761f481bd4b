#pragma once

#include <memory>
#include <string>

namespace ads {

class AdManager;
class AdManagerDelegate;

/// The ad-mediation package behind the ads bridge: it makes ad managers and has a process-wide log level.
///
/// No ad network exists on this system; the default package is ads::HeadlessMediationPackage, whose
/// managers tests and headless runs drive. Main thread only.
class MediationPackage {
public:
    /// The package's log levels: 0 is the most verbose, 4 quiet.
    static constexpr int LOG_LEVEL_VERBOSE = 0;
    static constexpr int LOG_LEVEL_QUIET = 4;

    virtual ~MediationPackage() = default;

    /// A manager for a banner (expandable or not) or for interstitials, reporting to `delegate`.
    virtual std::unique_ptr<AdManager> createManager(bool interstitial, AdManagerDelegate* delegate) = 0;
    virtual void setLogLevel(int level) = 0;
    virtual std::string version() const = 0;
    /// The name that prefixes the bridge's analytics events ("<name>AdRequested").
    virtual std::string name() const = 0;

    /// The package in use; the headless one until another is installed.
    static std::shared_ptr<MediationPackage> current();
    /// Makes later ads use `package`; null restores the headless one.
    static void install(std::shared_ptr<MediationPackage> package);
};

} // namespace ads
