/*
 * Builds the interstitial ad from a full-screen wrapper paired with its bridge delegate.
 * MediatedAd drives the pair through show and request, and listeners are added straight to the
 * delegate.
 */
#include "ads/BridgeDelegates.h"
#include "ads/MediatedAdImpl.h"

#include <ads/Interstitial.h>

namespace ads {

namespace {
using InterstitialImpl = WrappedAd<InterstitialAdWrapper, InterstitialAdDelegate>;
}

Interstitial::Interstitial(const std::string& publisherId, const std::string& zoneId,
                           const std::string& position)
    : MediatedAd(new InterstitialImpl(this, publisherId, zoneId, position, publisherId, zoneId)) {}

Interstitial::~Interstitial() = default;

void Interstitial::addListener(InterstitialListener* listener) {
    // The cast holds because the constructor passes exactly an InterstitialImpl.
    static_cast<InterstitialImpl&>(impl()).delegate.addListener(listener);
}

} // namespace ads
