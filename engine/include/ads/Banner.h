#pragma once

#include <ads/Ad.h>
#include <ads/BannerListener.h>
#include <lang/Ptr.h>

namespace ads {

/// A banner that slides in at the top right of the screen (0.7 s) and out again.
///
/// ```
/// lang::Ptr<ads::Banner> banner = new ads::Banner(publisherId, zoneId, "top");
/// banner->addListener(this);
/// banner->setTargetingParams({{"age", "30"}});
/// banner->show();
/// ```
class Banner : public Ad {
public:
    /// A banner for the zone `zoneId` of `publisherId`, not yet requested or shown.
    Banner(const std::string& publisherId, const std::string& zoneId, const std::string& position);
    /// Takes the banner off the screen at once, telling nobody.
    ~Banner() override;

    void show() override;
    void request() override;
    void setTargetingParams(const std::map<std::string, std::string>& params) override;
    std::string publisherId() const override;
    std::string zoneId() const override;
    std::string position() const override;

    /// Takes the banner off the screen, sliding it out when `animated`; the listeners hear it hidden.
    void hide(bool animated);
    /// Adds `listener` (once, however often it is added); null is refused with an ERROR.
    void addListener(BannerListener* listener);

    class Impl;

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace ads
