#pragma once

namespace ads {

class Interstitial;

/// Hears an ads::Interstitial, on the main thread. Owned by its user, who keeps it alive as long as the ad.
class InterstitialListener {
public:
    virtual ~InterstitialListener() = default;
    /// The interstitial is gone: dismissed, or it never reached the screen.
    virtual void onInterstitialHidden(Interstitial& interstitial) = 0;
    /// A request ended, with an ad or without.
    virtual void onInterstitialRequestCompleted(Interstitial& interstitial, bool success) = 0;
};

} // namespace ads
