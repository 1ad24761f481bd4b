/*
 * Translates the callbacks of an ad manager into requested, shown, clicked and hidden reports for
 * one delegate. A precache and a show go through the same manager, and _requestWasToShow remembers
 * which came last, so that a total failure is reported in the right way. A show also starts a
 * timer, which presentation, dismissal or total failure stops; if it runs out, the ad counts as
 * hidden.
 */
#include "ads/InterstitialAdWrapper.h"

#include "ads/AdLogger.h"

#include <ads/AdPresenter.h>

namespace ads {

InterstitialAdWrapper::InterstitialAdWrapper(const std::string& pubId, const std::string& zoneId)
    : AdWrapper(pubId, zoneId), m_package(MediationPackage::current()) {
    _adManager = m_package->createManager(true, this);
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    setPaused(true);
}

InterstitialAdWrapper::~InterstitialAdWrapper() {
    // Detaches this object first, so that the manager no longer points to a wrapper whose members
    // are being destroyed.
    _adManager->setDelegate(nullptr);
}

void InterstitialAdWrapper::request() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    precacheAd();
}

void InterstitialAdWrapper::precacheAd() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    // Set before the manager is called, so that a failure reported from within the call already
    // counts as a failed request.
    _requestWasToShow = false;
    _adManager->precacheAd();
}

void InterstitialAdWrapper::show() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    _requestWasToShow = true;
    // Started before refreshAd, so that a callback arriving during that call can stop it. Started
    // afterwards, it would run on and report a second hidden.
    _timer.start(SHOW_TIMEOUT, [this] { interstitialShowTimeout(); });
    _adManager->refreshAd();
    setPaused(true);
}

void InterstitialAdWrapper::setPaused(bool paused) {
    // Asks the manager for its state, so that only a change is passed on and logged.
    if (_adManager->isPaused() != paused) {
        _adManager->setPaused(paused);
        AdLogger::log("%s: manager=%p (paused=%s)", __func__, static_cast<void*>(_adManager.get()),
                      paused ? "yes" : "no");
    }
}

void InterstitialAdWrapper::invalidateTimer() {
    _timer.stop();
}

void InterstitialAdWrapper::interstitialShowTimeout() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    setPaused(true);
    reportHidden();
}

int InterstitialAdWrapper::interfaceOrientation() {
    // Landscape left is the answer while no view controller is set.
    return _viewController ? _viewController->interfaceOrientation : LANDSCAPE_LEFT;
}

void InterstitialAdWrapper::reportRequest(const Network& network, bool success) {
    // The first callback may destroy this wrapper. The weak pointer lives on the stack, so it can
    // still tell afterwards whether the members may be touched.
    const std::weak_ptr<char> alive = m_alive;
    if (_delegate) {
        _delegate->onInterstitialAdRequested(*this, network, success);
    }
    // The order of the tests matters: _delegate is itself a member and must not be read once the
    // wrapper is gone. It is tested again because the first callback may have cleared it.
    if (!alive.expired() && _delegate) {
        _delegate->onInterstitialAdRequestCompleted(*this, success);
    }
}

void InterstitialAdWrapper::reportHidden() {
    if (_delegate) {
        _delegate->onInterstitialAdHidden(*this);
    }
}

void InterstitialAdWrapper::adClicked(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    if (_delegate) {
        _delegate->onInterstitialAdClicked(*this, network);
    }
}

void InterstitialAdWrapper::requestThrottled() {
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
    // No network took part, so the network is passed as nullopt.
    reportRequest(std::nullopt, false);
}

void InterstitialAdWrapper::adPrecached(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    setPaused(true);
    reportRequest(network, true);
}

void InterstitialAdWrapper::attemptingToLoad(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
}

void InterstitialAdWrapper::adLoaded(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
}

void InterstitialAdWrapper::adFailedToLoad(const Network& network) {
    // One network failing is not the outcome, so it is only logged; the delegate hears of a
    // failure once all networks have failed.
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
}

void InterstitialAdWrapper::adLoadedAndUp(const Network& network, bool isInterstitial) {
    AdLogger::log("%s: manager=%p network=%s interstitial=%s", __func__, static_cast<void*>(_adManager.get()),
                  AdLogger::networkText(network), isInterstitial ? "yes" : "no");
    // The shown report leaves the timer alone; fullScreenPresented is what stops it.
    if (_delegate) {
        _delegate->onInterstitialAdShown(*this, network);
    }
}

void InterstitialAdWrapper::fullScreenPresented(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    invalidateTimer();
}

void InterstitialAdWrapper::fullScreenDismissed(const Network& network) {
    AdLogger::logNetworkCall(__func__, _adManager.get(), network);
    // Stopped here as well, in case no presentation was reported; otherwise the timeout would
    // report the same ad hidden again.
    invalidateTimer();
    reportHidden();
}

void InterstitialAdWrapper::allNetworksFailedToLoad() {
    // Only logged, because the variant with the timedOut flag carries the outcome to the delegate.
    AdLogger::log("%s: manager=%p", __func__, static_cast<void*>(_adManager.get()));
}

void InterstitialAdWrapper::allNetworksFailedToLoadWithTimeout(bool timedOut) {
    AdLogger::log("%s: manager=%p (timedOut=%s)", __func__, static_cast<void*>(_adManager.get()),
                  timedOut ? "yes" : "no");
    invalidateTimer();
    // After show() the delegate waits for the end of the ad, so the failure arrives as hidden.
    // After precacheAd() it waits for the result of a request, so it gets success=false.
    if (_requestWasToShow) {
        reportHidden();
    } else {
        reportRequest(std::nullopt, false);
    }
}

} // namespace ads
