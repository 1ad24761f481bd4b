#pragma once

#include <ads/AdManager.h>
#include <ads/AdManagerDelegate.h>

namespace ads {

class HeadlessMediationPackage;

/// An ad manager without an ad network: it counts what it is asked to do, and a test plays the network
/// by sending the reports of ads::AdManagerDelegate to delegate().
class HeadlessAdManager : public AdManager {
public:
    HeadlessAdManager(HeadlessMediationPackage* package, bool interstitial, AdManagerDelegate* delegate);
    ~HeadlessAdManager() override;

    void setDelegate(AdManagerDelegate* delegate) override { m_delegate = delegate; }
    bool isPaused() const override { return m_paused; }
    void setPaused(bool paused) override;
    void precacheAd() override { ++m_precaches; }
    void refreshAd() override { ++m_refreshes; }

    AdManagerDelegate* delegate() const { return m_delegate; }
    bool isInterstitial() const { return m_interstitial; }
    int precacheCount() const { return m_precaches; }
    int refreshCount() const { return m_refreshes; }
    /// How often the paused state was changed.
    int pauseChangeCount() const { return m_pauseChanges; }

private:
    HeadlessMediationPackage* m_package;
    bool m_interstitial;
    AdManagerDelegate* m_delegate;
    bool m_paused = false;
    int m_precaches = 0;
    int m_refreshes = 0;
    int m_pauseChanges = 0;
};

} // namespace ads
