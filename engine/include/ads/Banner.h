#pragma once

#include <ads/BannerListener.h>
#include <ads/MediatedAd.h>

namespace ads {

/// A banner that slides in at the top right of the screen (0.7 s) and out again.
///
/// ```
/// lang::Ptr<ads::Banner> banner = new ads::Banner(publisherId, zoneId, "top");
/// banner->addListener(this);
/// banner->setTargetingParams({{"age", "30"}});
/// banner->show();
/// ```
class Banner : public MediatedAd {
public:
    /// A banner for the zone `zoneId` of `publisherId`, not yet requested or shown.
    Banner(const std::string& publisherId, const std::string& zoneId, const std::string& position);
    /// Takes the banner off the screen at once, telling nobody.
    ~Banner() override;

    /// Takes the banner off the screen, sliding it out when `animated`; the listeners hear it hidden.
    void hide(bool animated);
    /// Adds `listener` (once, however often it is added); null is refused with an ERROR.
    void addListener(BannerListener* listener);
};

} // namespace ads
