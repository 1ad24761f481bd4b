/*
 * Declares the go-between of an ad manager and a single delegate. The owner calls request,
 * precacheAd or show, and the manager answers later through the AdManagerDelegate overrides, which
 * become reports to the delegate. Some overrides run the other way and answer the manager's
 * questions about cache, timeout, orientation and transition.
 */
#pragma once

#include "ads/AdWrapper.h"
#include "ads/AdWrapperDelegates.h"

#include <ads/AdManager.h>
#include <ads/MediationPackage.h>
#include <memory>
#include <pf/OneShotTimer.h>
#include <string>

namespace ads {

/// Drives the full-screen interstitials of the mediation package: the manager stays paused, and a show
/// that does not reach the screen within 30 seconds is reported hidden. Main thread only.
class InterstitialAdWrapper : public AdWrapper {
public:
    static constexpr float SHOW_TIMEOUT = 30.0f;
    // Handed to the manager through requestTimeout(); it is separate from SHOW_TIMEOUT, which runs
    // on this class's own timer.
    static constexpr double REQUEST_TIMEOUT = 5.0;
    /// The platform's landscape orientations and cross-dissolve transition.
    static constexpr int LANDSCAPE_LEFT = 3;
    static constexpr int LANDSCAPE_RIGHT = 4;
    static constexpr int TRANSITION_CROSS_DISSOLVE = 2;

    InterstitialAdWrapper(const std::string& pubId, const std::string& zoneId);
    ~InterstitialAdWrapper() override;

    // Does the same as precacheAd, to which it forwards after logging.
    void request();
    void precacheAd();
    void show();
    void setPaused(bool paused);
    void invalidateTimer();
    // Runs when the show timer expires: pauses the manager and reports the ad hidden.
    void interstitialShowTimeout();

    InterstitialAdWrapperDelegate* delegate() const { return _delegate; }
    // The delegate is not owned: whoever sets it must pass null before it is destroyed. Null is
    // allowed, as each report tests the pointer first.
    void setDelegate(InterstitialAdWrapperDelegate* delegate) { _delegate = delegate; }
    bool isTimerRunning() const { return _timer.isRunning(); }
    // The reference is valid as long as this wrapper, which creates its manager in the constructor
    // and keeps it.
    const AdManager& manager() const { return *_adManager; }

    // AdManagerDelegate
    void adClicked(const Network& network) override;
    void requestThrottled() override;
    void adPrecached(const Network& network) override;
    void attemptingToLoad(const Network& network) override;
    void adLoaded(const Network& network) override;
    void adFailedToLoad(const Network& network) override;
    void adLoadedAndUp(const Network& network, bool isInterstitial) override;
    void fullScreenPresented(const Network& network) override;
    void fullScreenDismissed(const Network& network) override;
    void allNetworksFailedToLoad() override;
    void allNetworksFailedToLoadWithTimeout(bool timedOut) override;
    bool runsFirstRequestFromCache() override { return true; }
    double requestTimeout() override { return REQUEST_TIMEOUT; }
    bool answersOrientationQuestions() override { return true; }
    int interfaceOrientation() override;
    bool mayRotateTo(int orientation) override {
        // Orientations 3 and 4 are accepted and any other value, such as 1, is refused.
        return orientation == LANDSCAPE_LEFT || orientation == LANDSCAPE_RIGHT;
    }
    int modalTransitionStyle() override { return TRANSITION_CROSS_DISSOLVE; }

private:
    // Makes two calls to the delegate, one naming the network and one for completion. The wrapper
    // may be gone when it returns, so callers must not touch members afterwards.
    void reportRequest(const Network& network, bool success);
    void reportHidden();

    // True after show() and false after precacheAd(); it selects how a failure of all networks is
    // reported.
    bool _requestWasToShow = false;
    // Must stay declared before _adManager: members are destroyed in reverse order, and a headless
    // manager's destructor still edits the list inside its package.
    std::shared_ptr<MediationPackage> m_package;
    std::unique_ptr<AdManager> _adManager;
    pf::OneShotTimer _timer;
    InterstitialAdWrapperDelegate* _delegate = nullptr;
    // The char itself is never read. Only its lifetime counts: weak pointers to it expire when the
    // wrapper is destroyed, which reportRequest uses to notice that a callback deleted it.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

} // namespace ads
