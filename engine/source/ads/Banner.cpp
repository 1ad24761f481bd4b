#include "ads/BannerAdWrapper.h"
#include "ads/BridgeDelegates.h"

#include <ads/AdPresenter.h>
#include <ads/Ads.h>
#include <ads/Banner.h>

namespace ads {

class Banner::Impl : public lang::Object {
public:
    Impl(Banner* banner, const std::string& pubId, const std::string& zone, const std::string& place)
        : publisherId(pubId), zoneId(zone), position(place),
          wrapper(BannerAdWrapper::Rect(), pubId, zone, false), delegate(banner) {
        wrapper.setDelegate(&delegate);
        wrapper.setViewController(&AdPresenter::main());
    }

    ~Impl() override {
        wrapper.setDelegate(nullptr);
        wrapper.hideAnimated(false);
    }

    std::string publisherId;
    std::string zoneId;
    std::string position;
    BannerAdWrapper wrapper;
    BannerAdDelegate delegate;
};

Banner::Banner(const std::string& publisherId, const std::string& zoneId, const std::string& position)
    : m_impl(new Impl(this, publisherId, zoneId, position)) {}

Banner::~Banner() = default;

void Banner::show() {
    m_impl->wrapper.show();
}

void Banner::request() {
    m_impl->wrapper.request();
}

void Banner::setTargetingParams(const std::map<std::string, std::string>& params) {
    const std::string text = formatTargetingParams(params);
    if (!text.empty()) {
        m_impl->wrapper.setTargetingText(text);
    }
}

std::string Banner::publisherId() const {
    return m_impl->publisherId;
}

std::string Banner::zoneId() const {
    return m_impl->zoneId;
}

std::string Banner::position() const {
    return m_impl->position;
}

void Banner::hide(bool animated) {
    m_impl->wrapper.hideAnimated(animated);
}

void Banner::addListener(BannerListener* listener) {
    m_impl->delegate.addListener(listener);
}

} // namespace ads
