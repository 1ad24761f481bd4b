#pragma once

#include <ads/HeadlessAdManager.h>
#include <ads/MediationPackage.h>
#include <vector>

namespace ads {

/// A mediation package without ad networks: it makes ads::HeadlessAdManager managers and keeps track of
/// the live ones, so that a test can play the networks.
///
/// ```
/// auto package = std::make_shared<ads::HeadlessMediationPackage>();
/// ads::MediationPackage::install(package);
/// lang::Ptr<ads::Banner> banner = new ads::Banner("pub", "zone", "top");
/// package->managers().back()->delegate()->requestThrottled();
/// ```
class HeadlessMediationPackage : public MediationPackage {
public:
    ~HeadlessMediationPackage() override;

    std::unique_ptr<AdManager> createManager(bool interstitial, AdManagerDelegate* delegate) override;
    void setLogLevel(int level) override { m_logLevel = level; }
    std::string version() const override { return "headless 1.0"; }
    /// "Mediation".
    std::string name() const override { return "Mediation"; }

    int logLevel() const { return m_logLevel; }
    /// The managers alive now, oldest first.
    const std::vector<HeadlessAdManager*>& managers() const { return m_managers; }

private:
    friend class HeadlessAdManager;
    int m_logLevel = LOG_LEVEL_QUIET;
    std::vector<HeadlessAdManager*> m_managers;
};

} // namespace ads
