#pragma once

#include <ads/InterstitialListener.h>
#include <ads/MediatedAd.h>

namespace ads {

/// A full-screen ad. One that is not on screen 30 seconds after show is reported hidden, so the listeners
/// always hear that it is gone.
class Interstitial : public MediatedAd {
public:
    /// An interstitial for the zone `zoneId` of `publisherId`, not yet requested or shown.
    Interstitial(const std::string& publisherId, const std::string& zoneId, const std::string& position);
    ~Interstitial() override;

    /// Adds `listener` (once, however often it is added); null is refused with an ERROR.
    void addListener(InterstitialListener* listener);
};

} // namespace ads
