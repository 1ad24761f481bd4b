/*
 * Builds the expandable ad from a banner wrapper paired with a bridge delegate and hands the pair
 * to MediatedAd. Calls that the common base does not offer reach the pair by casting impl() back
 * to its concrete type.
 */
#include "ads/BridgeDelegates.h"
#include "ads/MediatedAdImpl.h"

#include <ads/Expandable.h>

namespace ads {

namespace {
using ExpandableImpl = WrappedAd<BannerAdWrapper, ExpandableAdDelegate>;
}

Expandable::Expandable(const std::string& publisherId, const std::string& zoneId, const std::string& position)
    : MediatedAd(new ExpandableImpl(this, publisherId, zoneId, position, BannerAdWrapper::Rect(), publisherId,
                                    zoneId, true)) {}

Expandable::~Expandable() = default;

void Expandable::hide() {
    // The cast holds because the constructor passes exactly an ExpandableImpl. Here the banner
    // leaves with animation, while takeDown hides it without when the ad is destroyed.
    static_cast<ExpandableImpl&>(impl()).wrapper.hideAnimated(true);
}

void Expandable::addListener(ExpandableListener* listener) {
    static_cast<ExpandableImpl&>(impl()).delegate.addListener(listener);
}

} // namespace ads
