/*
 * Connects the Banner facade to a BannerAdWrapper and a BannerAdDelegate, held together in one
 * WrappedAd that the constructor creates with the expandable flag off.
 */
#include "ads/BridgeDelegates.h"
#include "ads/MediatedAdImpl.h"

#include <ads/Banner.h>

namespace ads {

namespace {
using BannerImpl = WrappedAd<BannerAdWrapper, BannerAdDelegate>;
}

Banner::Banner(const std::string& publisherId, const std::string& zoneId, const std::string& position)
    : MediatedAd(new BannerImpl(this, publisherId, zoneId, position, BannerAdWrapper::Rect(), publisherId,
                                zoneId, false)) {}

Banner::~Banner() = default;

void Banner::hide(bool animated) {
    // The downcast is valid because the constructor gives MediatedAd a BannerImpl.
    static_cast<BannerImpl&>(impl()).wrapper.hideAnimated(animated);
}

void Banner::addListener(BannerListener* listener) {
    static_cast<BannerImpl&>(impl()).delegate.addListener(listener);
}

} // namespace ads
