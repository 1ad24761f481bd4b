/*
 * Passes the reports of ad wrappers on to the bridge's two audiences. Hidden, completed, size and
 * expansion reports are fanned out to the registered listeners, while requested, shown and clicked
 * reports become analytics events. BridgeDelegate holds what the three concrete delegates share:
 * the listener set, the facade handed to listeners and the ad type named in events. Each concrete
 * class only maps the callbacks of its wrapper interface to fanOut(), logRequested() or
 * logEvent().
 */
#pragma once

#include "ads/AdWrapperDelegates.h"

#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ads {

/// The bridge's side of a wrapper: turns its reports into listener calls and analytics events.
template <class Facade, class Listener>
class BridgeDelegate {
public:
    // Only stores the pointers, so a facade may pass `this` while it is still being constructed,
    // as Banner does. `adType` is not copied and must outlive the delegate; the classes below pass
    // literals.
    BridgeDelegate(Facade* originator, const char* adType) : m_originator(originator), m_adType(adType) {}

    /// Adds `listener` once; null is refused with an ERROR.
    void addListener(Listener* listener);

protected:
    /// Calls `call` on each listener in the set's order. A listener may drop the facade meanwhile, which
    /// ends the round.
    template <class Call>
    void fanOut(Call call) {
        // Both locals live on the stack, so they stay usable when a listener's call destroys this
        // delegate.
        const std::weak_ptr<char> alive = m_alive;
        // Iterating over a copy lets a listener add another during the round; the new one is first
        // called in the next round.
        const std::set<Listener*> listeners = m_listeners;
        for (Listener* listener : listeners) {
            // Tested before each call, because `m_originator` is a member and may be gone: if the
            // second of three listeners drops the facade, the third is not called.
            if (alive.expired()) {
                return;
            }
            call(*listener, *m_originator);
        }
    }

    void logRequested(const std::optional<std::string>& network, bool success) const;
    void logEvent(const char* suffix, const std::optional<std::string>& network) const;

private:
    // Not owned; fanOut() dereferences it, so it must be valid whenever a report arrives.
    Facade* m_originator;
    const char* m_adType;
    // Ordered by pointer, not by when a listener was added. The listeners are not owned and
    // nothing here removes one, so each must stay valid for as long as reports can arrive.
    std::set<Listener*> m_listeners;
    // Its value is never read; only its lifetime matters, which ends with the delegate's.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

/// Analytics parameters of a bridge event.
void logAdEvent(const char* suffix, const char* adType, const std::optional<std::string>& network,
                const char* success);
/// Logs the refusal of a null listener.
void logNullListener();

template <class Facade, class Listener>
void BridgeDelegate<Facade, Listener>::addListener(Listener* listener) {
    // A null in the set would be dereferenced by the next fanOut().
    if (!listener) {
        logNullListener();
        return;
    }
    m_listeners.insert(listener);
}

template <class Facade, class Listener>
void BridgeDelegate<Facade, Listener>::logRequested(const std::optional<std::string>& network,
                                                    bool success) const {
    // Analytics parameters are texts, so the outcome is sent as "true" or "false".
    logAdEvent("AdRequested", m_adType, network, success ? "true" : "false");
}

template <class Facade, class Listener>
void BridgeDelegate<Facade, Listener>::logEvent(const char* suffix,
                                                const std::optional<std::string>& network) const {
    // The null leaves the "Success" parameter out, as these events have no outcome.
    logAdEvent(suffix, m_adType, network, nullptr);
}

/// Reports of a banner wrapper, for banner listeners.
class BannerAdDelegate : public BannerAdWrapperDelegate, public BridgeDelegate<Banner, BannerListener> {
public:
    explicit BannerAdDelegate(Banner* originator) : BridgeDelegate(originator, "Banner") {}

    void onBannerAdHidden(BannerAdWrapper&) override {
        fanOut([](BannerListener& listener, Banner& banner) { listener.onBannerHidden(banner); });
    }
    void onBannerAdRequestCompleted(BannerAdWrapper&, bool result) override {
        fanOut([result](BannerListener& listener, Banner& banner) {
            listener.onBannerRequestCompleted(banner, result);
        });
    }
    void onBannerAdSizeChanged(BannerAdWrapper&, int width, int height) override {
        fanOut([width, height](BannerListener& listener, Banner& banner) {
            listener.onBannerSizeChanged(banner, width, height);
        });
    }
    // Banner listeners are not told of an expansion; Banner creates its wrapper as not expandable.
    void onBannerAdWillExpand(BannerAdWrapper&) override {}
    // Goes to analytics only. Listeners learn the outcome from onBannerAdRequestCompleted(), which
    // the wrapper sends right after this report.
    void onBannerAdRequested(BannerAdWrapper&, const Network& network, bool success) override {
        logRequested(network, success);
    }
    void onBannerAdShown(BannerAdWrapper&, const Network& network) override { logEvent("AdShown", network); }
    void onBannerAdClicked(BannerAdWrapper&, const Network& network) override {
        logEvent("AdClicked", network);
    }
};

/// Reports of an expandable banner wrapper, for expandable listeners.
class ExpandableAdDelegate : public BannerAdWrapperDelegate,
                             public BridgeDelegate<Expandable, ExpandableListener> {
public:
    // Expandables share the banner's wrapper and its delegate interface, so the ad type given here
    // is what tells their events apart from a banner's.
    explicit ExpandableAdDelegate(Expandable* originator) : BridgeDelegate(originator, "Expandable") {}

    void onBannerAdHidden(BannerAdWrapper&) override {
        fanOut([](ExpandableListener& listener, Expandable& ad) { listener.onExpandableHidden(ad); });
    }
    void onBannerAdRequestCompleted(BannerAdWrapper&, bool result) override {
        fanOut([result](ExpandableListener& listener, Expandable& ad) {
            listener.onExpandableRequestCompleted(ad, result);
        });
    }
    void onBannerAdSizeChanged(BannerAdWrapper&, int width, int height) override {
        fanOut([width, height](ExpandableListener& listener, Expandable& ad) {
            listener.onExpandableSizeChanged(ad, width, height);
        });
    }
    // Unlike the plain banner's delegate, this one tells its listeners. The wrapper reports it
    // once per expansion, after stopping its show timeout.
    void onBannerAdWillExpand(BannerAdWrapper&) override {
        fanOut([](ExpandableListener& listener, Expandable& ad) { listener.onExpandableWillExpand(ad); });
    }
    // Does not reach the listeners, so a failed request is seen here only as an event with
    // "Success" set to "false".
    void onBannerAdRequested(BannerAdWrapper&, const Network& network, bool success) override {
        logRequested(network, success);
    }
    void onBannerAdShown(BannerAdWrapper&, const Network& network) override { logEvent("AdShown", network); }
    void onBannerAdClicked(BannerAdWrapper&, const Network& network) override {
        logEvent("AdClicked", network);
    }
};

/// Reports of an interstitial wrapper, for interstitial listeners.
class InterstitialAdDelegate : public InterstitialAdWrapperDelegate,
                               public BridgeDelegate<Interstitial, InterstitialListener> {
public:
    // Interstitials have their own wrapper interface, without size or expansion reports, but share
    // the listener and analytics code of the base.
    explicit InterstitialAdDelegate(Interstitial* originator) : BridgeDelegate(originator, "Interstitial") {}

    void onInterstitialAdHidden(InterstitialAdWrapper&) override {
        fanOut([](InterstitialListener& listener, Interstitial& ad) { listener.onInterstitialHidden(ad); });
    }
    void onInterstitialAdRequestCompleted(InterstitialAdWrapper&, bool result) override {
        fanOut([result](InterstitialListener& listener, Interstitial& ad) {
            listener.onInterstitialRequestCompleted(ad, result);
        });
    }
    // `network` may be empty, in which case the event carries no "Network" parameter.
    void onInterstitialAdRequested(InterstitialAdWrapper&, const Network& network, bool success) override {
        logRequested(network, success);
    }
    void onInterstitialAdShown(InterstitialAdWrapper&, const Network& network) override {
        logEvent("AdShown", network);
    }
    void onInterstitialAdClicked(InterstitialAdWrapper&, const Network& network) override {
        logEvent("AdClicked", network);
    }
};

} // namespace ads
