#include "ads/BannerAdWrapper.h"
#include "ads/BridgeDelegates.h"

#include <ads/AdPresenter.h>
#include <ads/Ads.h>
#include <ads/Expandable.h>

namespace ads {

class Expandable::Impl : public lang::Object {
public:
    Impl(Expandable* banner, const std::string& pubId, const std::string& zone, const std::string& place)
        : publisherId(pubId), zoneId(zone), position(place),
          wrapper(BannerAdWrapper::Rect(), pubId, zone, true), delegate(banner) {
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
    ExpandableAdDelegate delegate;
};

Expandable::Expandable(const std::string& publisherId, const std::string& zoneId, const std::string& position)
    : m_impl(new Impl(this, publisherId, zoneId, position)) {}

Expandable::~Expandable() = default;

void Expandable::show() {
    m_impl->wrapper.show();
}

void Expandable::request() {
    m_impl->wrapper.request();
}

void Expandable::setTargetingParams(const std::map<std::string, std::string>& params) {
    const std::string text = formatTargetingParams(params);
    if (!text.empty()) {
        m_impl->wrapper.setTargetingText(text);
    }
}

std::string Expandable::publisherId() const {
    return m_impl->publisherId;
}

std::string Expandable::zoneId() const {
    return m_impl->zoneId;
}

std::string Expandable::position() const {
    return m_impl->position;
}

void Expandable::hide() {
    m_impl->wrapper.hideAnimated(true);
}

void Expandable::addListener(ExpandableListener* listener) {
    m_impl->delegate.addListener(listener);
}

} // namespace ads
