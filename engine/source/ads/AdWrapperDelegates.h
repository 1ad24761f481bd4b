#pragma once

#include <optional>
#include <string>

namespace ads {

class BannerAdWrapper;
class InterstitialAdWrapper;

/// What a banner wrapper reports to the bridge. The requested, shown and clicked reports feed analytics.
class BannerAdWrapperDelegate {
public:
    using Network = std::optional<std::string>;

    virtual ~BannerAdWrapperDelegate() = default;
    virtual void onBannerAdHidden(BannerAdWrapper& wrapper) = 0;
    virtual void onBannerAdRequestCompleted(BannerAdWrapper& wrapper, bool result) = 0;
    virtual void onBannerAdSizeChanged(BannerAdWrapper& wrapper, int width, int height) = 0;
    virtual void onBannerAdWillExpand(BannerAdWrapper& /*wrapper*/) {}
    virtual void onBannerAdRequested(BannerAdWrapper& /*wrapper*/, const Network& /*network*/,
                                     bool /*success*/) {}
    virtual void onBannerAdShown(BannerAdWrapper& /*wrapper*/, const Network& /*network*/) {}
    virtual void onBannerAdClicked(BannerAdWrapper& /*wrapper*/, const Network& /*network*/) {}
};

/// What an interstitial wrapper reports to the bridge.
class InterstitialAdWrapperDelegate {
public:
    using Network = std::optional<std::string>;

    virtual ~InterstitialAdWrapperDelegate() = default;
    virtual void onInterstitialAdHidden(InterstitialAdWrapper& wrapper) = 0;
    virtual void onInterstitialAdRequestCompleted(InterstitialAdWrapper& wrapper, bool result) = 0;
    virtual void onInterstitialAdRequested(InterstitialAdWrapper& /*wrapper*/, const Network& /*network*/,
                                           bool /*success*/) {}
    virtual void onInterstitialAdShown(InterstitialAdWrapper& /*wrapper*/, const Network& /*network*/) {}
    virtual void onInterstitialAdClicked(InterstitialAdWrapper& /*wrapper*/, const Network& /*network*/) {}
};

} // namespace ads
