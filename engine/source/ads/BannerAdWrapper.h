#pragma once

#include "ads/AdWrapper.h"
#include "ads/AdWrapperDelegates.h"

#include <ads/AdManager.h>
#include <ads/MediationPackage.h>
#include <memory>
#include <pf/OneShotTimer.h>
#include <string>

namespace ads {

/// The view that carries a banner or an expandable banner of the mediation package: it keeps the package's
/// manager paused, so that ads come only from explicit requests, animates the banner in and out and hides
/// an expandable that did not expand within 20 seconds. Main thread only.
class BannerAdWrapper : public AdWrapper {
public:
    static constexpr float EXPANDABLE_SHOW_TIMEOUT = 20.0f;
    static constexpr float SLIDE_SECONDS = 0.7f;
    static constexpr float FADE_OUT_SECONDS = 0.3f;
    static constexpr float EXPANSION_HEIGHT = 140.0f;
    /// The platform's autoresizing mask with all four margins flexible.
    static constexpr int AUTORESIZING_MASK = 45;
    /// The package's anchor code for the banner.
    static constexpr int ANCHOR = 6;

    /// A view rectangle in points.
    struct Rect {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };

    BannerAdWrapper(const Rect& frame, const std::string& pubId, const std::string& zoneId, bool expandable);
    ~BannerAdWrapper() override;

    void show();
    void hideAnimated(bool animated);
    void request();
    void precacheAd();
    void refreshAd();
    void setPaused(bool paused);
    void sendSizeChanged();
    void invalidateTimer();
    void expandableShowTimeout();
    void expandableAdExpansionEventRecognized();

    bool isExpandable() const { return _isExpandable; }
    bool isExpanded() const { return _isExpanded; }
    BannerAdWrapperDelegate* delegate() const { return _delegate; }
    void setDelegate(BannerAdWrapperDelegate* delegate) { _delegate = delegate; }

    /// The view's state.
    AdPresenter* superview() const { return m_superview; }
    const Rect& frame() const { return m_frame; }
    float alpha() const { return m_alpha; }
    bool isAnimating() const { return m_animationEnd.isRunning(); }
    bool isTimerRunning() const { return _timer.isRunning(); }
    const AdManager& manager() const { return *_adManager; }

    // AdManagerDelegate
    void adClicked(const Network& network) override;
    void requestThrottled() override;
    void adPrecached(const Network& network) override;
    void attemptingToLoad(const Network& network) override;
    void adLoaded(const Network& network) override;
    void adFailedToLoad(const Network& network) override;
    void adLoadedAndUp(const Network& network, bool isInterstitial) override;
    void adViewSizeChanged(const Size& newSize, const Size& oldSize) override;
    void adViewHidden() override;
    void fullScreenPresented(const Network& network) override;
    void fullScreenDismissed(const Network& network) override;
    bool runsFirstRequestFromCache() override { return false; }
    int anchor() override { return ANCHOR; }
    Size anchorPoint() override { return Size(); }

private:
    void removeFromSuperview();
    void reportRequest(const Network& network, bool success);
    void reportHidden();

    Size _adSize;
    bool _isExpanded = false;
    bool _aboutToShow = false;
    std::shared_ptr<MediationPackage> m_package;
    std::unique_ptr<AdManager> _adManager;
    pf::OneShotTimer _timer;
    bool _isExpandable;
    BannerAdWrapperDelegate* _delegate = nullptr;

    Rect m_frame;
    float m_alpha = 1;
    AdPresenter* m_superview = nullptr;
    pf::OneShotTimer m_animationEnd;
    /// Expires when the wrapper is destroyed, which a report may do.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

} // namespace ads
