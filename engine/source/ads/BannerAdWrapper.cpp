/*
 * Drives one banner view between the mediation package's manager and the bridge's delegate. Calls
 * such as show() and request() go down to the manager; its callbacks come back through the
 * AdManagerDelegate methods, update the view's state and are passed on as reports. `m_superview`
 * tells whether the banner is up, `_aboutToShow` marks a load that show() started, and
 * `_isExpanded` decides how a hide runs and whether it is reported. A report may destroy the
 * wrapper, so code that goes on after one first checks a weak pointer to `m_alive`.
 */
#include "ads/BannerAdWrapper.h"

#include "ads/AdLogger.h"

#include <ads/AdPresenter.h>

namespace ads {

BannerAdWrapper::BannerAdWrapper(const Rect& frame, const std::string& pubId, const std::string& zoneId,
                                 bool expandable)
    : AdWrapper(pubId, zoneId), m_package(MediationPackage::current()), _isExpandable(expandable),
      m_frame(frame) {
    _adManager = m_package->createManager(false, this);
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    setPaused(true);
}

// The manager holds this wrapper as its delegate, so it is detached here, while the members are
// still whole.
BannerAdWrapper::~BannerAdWrapper() {
    _adManager->setDelegate(nullptr);
}

void BannerAdWrapper::show() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    // A banner that is already up is not loaded again; request() is the call that refreshes it.
    if (m_superview) {
        return;
    }
    // Set before the refresh, so that the flag is already there when adLoaded() or
    // adFailedToLoad() answers. That answer clears it and is not reported as a completed request.
    _aboutToShow = true;
    refreshAd();
    setPaused(true);
    m_superview = _viewController;
    // An expandable neither slides in nor reports its size here; its size is reported when
    // adViewSizeChanged() brings it.
    if (_isExpandable) {
        return;
    }
    // The size report may destroy the wrapper, and `m_animationEnd` with it.
    const std::weak_ptr<char> alive = m_alive;
    sendSizeChanged();
    if (alive.expired()) {
        return;
    }
    // Slides in from above its frame; the frame is where the slide ends.
    m_animationEnd.start(SLIDE_SECONDS, [] {});
}

// Hides in one of three ways: an unexpanded expandable fades out in 0.3 seconds, a plain banner
// slides up in 0.7 seconds, and an unanimated or expanded one goes at once. One that is still
// expanded goes without a hidden report, so callers that want the report clear `_isExpanded`
// first.
void BannerAdWrapper::hideAnimated(bool animated) {
    AdLogger::log("%s: manager=%p (animated=%s)", __func__, static_cast<void*>(_adManager.get()),
                  animated ? "yes" : "no");
    // Comes before the superview check because refreshAd() can start the timer while the banner is
    // not up.
    invalidateTimer();
    if (!m_superview) {
        return;
    }
    setPaused(true);
    if (animated && !_isExpanded && _isExpandable) {
        m_alpha = 0;
        m_animationEnd.start(FADE_OUT_SECONDS, [this] {
            removeFromSuperview();
            m_alpha = 1;
            // Checked again because the ad may expand during the fade. The report comes last,
            // after the alpha is restored, since it may destroy the wrapper.
            if (!_isExpanded) {
                reportHidden();
            }
        });
    } else if (animated && !_isExpanded) {
        // Puts the frame just above the top edge: a banner 50 high ends at y = -50. The end of the
        // slide sets y back to 0 for the next show.
        m_frame.y = -m_frame.height;
        m_animationEnd.start(SLIDE_SECONDS, [this] {
            removeFromSuperview();
            m_frame.y = 0;
            reportHidden();
        });
    } else {
        // Drops the end of an animated hide still under way, which would otherwise report the
        // banner hidden a second time.
        m_animationEnd.stop();
        removeFromSuperview();
        if (!_isExpanded) {
            reportHidden();
        }
    }
}

void BannerAdWrapper::request() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    if (m_superview) {
        refreshAd();
    } else {
        precacheAd();
    }
    setPaused(true);
}

void BannerAdWrapper::precacheAd() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    _adManager->precacheAd();
}

void BannerAdWrapper::refreshAd() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    // A refreshed ad starts unexpanded; for an expandable, the timeout below counts from this
    // refresh.
    _isExpanded = false;
    _adManager->refreshAd();
    if (_isExpandable) {
        _timer.start(EXPANDABLE_SHOW_TIMEOUT, [this] { expandableShowTimeout(); });
    }
}

void BannerAdWrapper::setPaused(bool paused) {
    // Only a change reaches the manager and the log, so callers may repeat the call freely.
    if (_adManager->isPaused() != paused) {
        _adManager->setPaused(paused);
        AdLogger::log("%s: manager=%p (paused=%s)", __func__, static_cast<void*>(_adManager.get()),
                      paused ? "yes" : "no");
    }
}

void BannerAdWrapper::sendSizeChanged() {
    if (_delegate) {
        const float scale = AdPresenter::main().screenScale;
        // The size is multiplied by the screen scale and cut to whole numbers: 320x50 at scale 2
        // is reported as 640x100.
        _delegate->onBannerAdSizeChanged(*this, static_cast<int>(_adSize.width * scale),
                                         static_cast<int>(_adSize.height * scale));
    }
}

void BannerAdWrapper::invalidateTimer() {
    _timer.stop();
}

void BannerAdWrapper::expandableShowTimeout() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    if (!_isExpanded) {
        hideAnimated(true);
    }
}

void BannerAdWrapper::expandableAdExpansionEventRecognized() {
    // Both a size change and a full-screen report can lead here, and one expansion is to be
    // reported once. The flag is set before the report, so a nested call ends here too.
    if (_isExpanded) {
        return;
    }
    _isExpanded = true;
    invalidateTimer();
    if (_delegate) {
        _delegate->onBannerAdWillExpand(*this);
    }
}

void BannerAdWrapper::removeFromSuperview() {
    m_superview = nullptr;
}

void BannerAdWrapper::reportRequest(const Network& network, bool success) {
    const std::weak_ptr<char> alive = m_alive;
    if (_delegate) {
        _delegate->onBannerAdRequested(*this, network, success);
    }
    // The first report may destroy the wrapper, so `alive` has to be tested before `_delegate` is
    // read.
    if (!alive.expired() && _delegate) {
        _delegate->onBannerAdRequestCompleted(*this, success);
    }
}

void BannerAdWrapper::reportHidden() {
    if (_delegate) {
        _delegate->onBannerAdHidden(*this);
    }
}

void BannerAdWrapper::adClicked(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    if (_delegate) {
        _delegate->onBannerAdClicked(*this, network);
    }
}

void BannerAdWrapper::requestThrottled() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    // A throttled request counts as a failed one, with no network to name.
    reportRequest(std::nullopt, false);
}

void BannerAdWrapper::adPrecached(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    setPaused(true);
    reportRequest(network, true);
}

void BannerAdWrapper::attemptingToLoad(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
}

void BannerAdWrapper::adLoaded(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    // This load belongs to show(), so it uses up the flag instead of completing a request.
    if (_aboutToShow) {
        _aboutToShow = false;
        return;
    }
    reportRequest(network, true);
}

void BannerAdWrapper::adFailedToLoad(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    if (_aboutToShow) {
        _aboutToShow = false;
        return;
    }
    reportRequest(network, false);
}

void BannerAdWrapper::adLoadedAndUp(const Network& network, bool isInterstitial) {
    AdLogger::log("%s: manager=%p network=%s interstitial=%s", __func__, static_cast<void*>(_adManager.get()),
                  AdLogger::networkText(network), isInterstitial ? "yes" : "no");
    if (_delegate) {
        _delegate->onBannerAdShown(*this, network);
    }
}

void BannerAdWrapper::adViewSizeChanged(const Size& newSize, const Size& oldSize) {
    AdLogger::log("%s: manager=%p new=%gx%g old=%gx%g", __func__, static_cast<void*>(_adManager.get()),
                  static_cast<double>(newSize.width), static_cast<double>(newSize.height),
                  static_cast<double>(oldSize.width), static_cast<double>(oldSize.height));
    // Stored first, because sendSizeChanged() reports `_adSize`.
    _adSize = newSize;
    const std::weak_ptr<char> alive = m_alive;
    sendSizeChanged();
    if (alive.expired()) {
        return;
    }
    // Places the right edge at x = screenHeight: with a screenHeight of 480, a banner 320 wide
    // starts at x = 160.
    m_frame = {AdPresenter::main().screenHeight - newSize.width, 0, newSize.width, newSize.height};
    // The height must be above 140; an expandable exactly 140 high is not taken as expanded.
    if (_isExpandable && newSize.height > EXPANSION_HEIGHT) {
        expandableAdExpansionEventRecognized();
    }
}

void BannerAdWrapper::adViewHidden() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    if (_isExpandable) {
        // Cleared first, as hideAnimated() would otherwise hide the ad without reporting it.
        _isExpanded = false;
        hideAnimated(false);
    } else {
        hideAnimated(true);
    }
}

void BannerAdWrapper::fullScreenPresented(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    // For a plain banner, a full-screen presentation is only logged.
    if (_isExpandable) {
        expandableAdExpansionEventRecognized();
    }
}

void BannerAdWrapper::fullScreenDismissed(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    // Cleared for both kinds of banner, so that the immediate hide below is reported.
    _isExpanded = false;
    hideAnimated(false);
}

} // namespace ads
