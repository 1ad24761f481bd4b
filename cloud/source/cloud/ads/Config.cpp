#include <cloud/CloudServiceException.h>
#include <cloud/Identity.h>
#include <cloud/UniqueDeviceIdentifier.h>
#include <cloud/ads/Config.h>
#include <cloud/ads/InstallTracker.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <pf/DeviceInfo.h>

namespace nimbl::ads {

namespace {

/// The tracker that every config of the process shares.
lang::Ptr<InstallTracker>& sharedInstallTracker() {
    static lang::Ptr<InstallTracker> s_installTracker;
    return s_installTracker;
}

} // namespace

Config::Config(Identity* identity, int width, int height) : m_identity(identity), m_width(width), m_height(height) {
    if (!identity || !identity->isServiceAvailable("ads")) {
        const char* message = "Ads service not available (for this id)";
        lang::log::log("Ads/Config", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", message);
        throw CloudServiceException(message);
    }
    m_commonData.append("did", UniqueDeviceIdentifier::getIdentifier());
    m_commonData.append("mn", pf::DeviceInfo().getManufacturer());
    m_commonData.append("sw", std::to_string(width));
    m_commonData.append("sh", std::to_string(height));
    m_commonData.append("av", "video=1.1");
    m_trackerLink = lang::event::listen(InstallTracker::UPDATED, [this] {
        const lang::Ptr<InstallTracker> tracker = sharedInstallTracker();
        if (!tracker)
            return;
        lang::MutexLock lock(m_mutex);
        m_commonData.update("ia", tracker->appsList());
    });
    lang::Ptr<InstallTracker>& tracker = sharedInstallTracker();
    if (!tracker)
        tracker = new InstallTracker(identity);
    m_commonData.append("ia", tracker->appsList());
}

Config::~Config() = default;

FormData Config::commonRequestData(const std::string& /*placement*/) const {
    lang::MutexLock lock(m_mutex);
    return m_commonData;
}

std::map<std::string, std::string> Config::targetingParams(const std::string& placement) const {
    lang::MutexLock lock(m_mutex);
    std::map<std::string, std::string> params = m_targeting;
    const auto forPlacement = m_placementTargeting.find(placement);
    if (forPlacement != m_placementTargeting.end()) {
        for (const auto& param : forPlacement->second)
            params[param.first] = param.second;
    }
    return params;
}

void Config::setInstallTracker(const lang::Ptr<InstallTracker>& tracker) {
    sharedInstallTracker() = tracker;
}

} // namespace nimbl::ads
