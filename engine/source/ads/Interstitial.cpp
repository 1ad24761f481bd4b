#include "ads/BridgeDelegates.h"
#include "ads/InterstitialAdWrapper.h"

#include <ads/AdPresenter.h>
#include <ads/Ads.h>
#include <ads/Interstitial.h>

namespace ads {

class Interstitial::Impl : public lang::Object {
public:
    Impl(Interstitial* interstitial, const std::string& pubId, const std::string& zone,
         const std::string& place)
        : publisherId(pubId), zoneId(zone), position(place), wrapper(pubId, zone), delegate(interstitial) {
        wrapper.setDelegate(&delegate);
        wrapper.setViewController(&AdPresenter::main());
    }

    ~Impl() override { wrapper.setDelegate(nullptr); }

    std::string publisherId;
    std::string zoneId;
    std::string position;
    InterstitialAdWrapper wrapper;
    InterstitialAdDelegate delegate;
};

Interstitial::Interstitial(const std::string& publisherId, const std::string& zoneId,
                           const std::string& position)
    : m_impl(new Impl(this, publisherId, zoneId, position)) {}

Interstitial::~Interstitial() = default;

void Interstitial::show() {
    m_impl->wrapper.show();
}

void Interstitial::request() {
    m_impl->wrapper.request();
}

void Interstitial::setTargetingParams(const std::map<std::string, std::string>& params) {
    const std::string text = formatTargetingParams(params);
    if (!text.empty()) {
        m_impl->wrapper.setTargetingText(text);
    }
}

std::string Interstitial::publisherId() const {
    return m_impl->publisherId;
}

std::string Interstitial::zoneId() const {
    return m_impl->zoneId;
}

std::string Interstitial::position() const {
    return m_impl->position;
}

void Interstitial::addListener(InterstitialListener* listener) {
    m_impl->delegate.addListener(listener);
}

} // namespace ads
