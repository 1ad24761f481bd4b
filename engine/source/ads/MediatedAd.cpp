/*
 * Forwards the common calls of an ad to the Impl that the derived class passes in, so callers need
 * not know which wrapper is behind it.
 */
#include "ads/MediatedAdImpl.h"

#include <ads/Ads.h>

namespace ads {

MediatedAd::MediatedAd(Impl* impl) : m_impl(impl) {}

MediatedAd::~MediatedAd() = default;

void MediatedAd::show() {
    m_impl->show();
}

void MediatedAd::request() {
    m_impl->request();
}

void MediatedAd::setTargetingParams(const std::map<std::string, std::string>& params) {
    const std::string text = formatTargetingParams(params);
    // Empty text is not forwarded, so an empty result leaves the wrapper's present targeting as it
    // is.
    if (!text.empty()) {
        m_impl->setTargetingText(text);
    }
}

std::string MediatedAd::publisherId() const {
    return m_impl->publisherId;
}

std::string MediatedAd::zoneId() const {
    return m_impl->zoneId;
}

std::string MediatedAd::position() const {
    return m_impl->position;
}

} // namespace ads
