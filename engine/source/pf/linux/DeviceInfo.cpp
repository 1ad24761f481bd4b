/*
 * Reports the device's system facts and screen density. Each text getter reads the facts afresh
 * and returns one field, while getPPI() derives the density from a process-wide scale that
 * setScreenScale() stores atomically.
 */
#include "pf/linux/SystemFacts.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <pf/DeviceInfo.h>
#include <sys/utsname.h>

namespace pf {

namespace {

/// The density of a screen of scale 1.
constexpr int BASE_PPI = 160;

/// The main screen's scale; 0 while unknown.
std::atomic<float> s_screenScale{0.0f};

} // namespace

class DeviceInfo::DeviceInfoImpl : public lang::Object {
public:
    static detail::SystemFacts facts() {
        utsname system{};
        // If uname() fails, an empty release is passed on.
        return detail::readSystemFacts("", ::uname(&system) == 0 ? system.release : "");
    }

    static int getPPI() {
        const float scale = s_screenScale.load();
        // A scale of 1.5 gives 240; fractions are cut off.
        return scale > 0.0f ? static_cast<int>(BASE_PPI * static_cast<double>(scale)) : BASE_PPI;
    }
};

DeviceInfo::DeviceInfo() : m_impl(new DeviceInfoImpl) {}

DeviceInfo::~DeviceInfo() = default;

std::string DeviceInfo::getOSName() const {
    return m_impl->facts().osName;
}

std::string DeviceInfo::getOSVersion() const {
    return m_impl->facts().osVersion;
}

std::string DeviceInfo::getModel() const {
    return m_impl->facts().model;
}

std::string DeviceInfo::getManufacturer() const {
    return m_impl->facts().manufacturer;
}

int DeviceInfo::getPPI() const {
    return m_impl->getPPI();
}

// NaN, infinities and scales whose density is below 1 or above INT_MAX are stored as 0, so
// getPPI() falls back to 160 and its cast stays in range: 0.005 would give 0.8, hence 0.
void DeviceInfo::setScreenScale(float scale) {
    const double density = BASE_PPI * static_cast<double>(scale);
    s_screenScale.store(std::isfinite(density) && density >= 1.0 && density <= INT_MAX ? scale : 0.0f);
}

} // namespace pf
