/*
 * Gathers the form fields and targeting parameters that go with ad requests. The live configs
 * share one InstallTracker, counted under a process-wide mutex: the first config creates it and
 * the last one to go releases it. Each tracker update refreshes the "ia" field in every listening
 * config, where m_mutex guards the data against readers. Before the last config is destroyed, its
 * tracker can be cancelled and waited for.
 */
#include <cloud/CloudServiceException.h>
#include <cloud/Identity.h>
#include <cloud/UniqueDeviceIdentifier.h>
#include <cloud/ads/Config.h>
#include <cloud/ads/InstallTracker.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <mutex>
#include <pf/DeviceInfo.h>

namespace nimbl::ads {

namespace {

/// The tracker that the live configs of the process share.
struct SharedTracker {
    // Guards both fields below, which must change together.
    std::mutex mutex;
    lang::Ptr<InstallTracker> tracker;
    int configs = 0;
};

SharedTracker& shared() {
    static SharedTracker s_shared;
    return s_shared;
}

lang::Ptr<InstallTracker> sharedInstallTracker() {
    std::lock_guard<std::mutex> lock(shared().mutex);
    return shared().tracker;
}

} // namespace

Config::Config(Identity* identity, int width, int height)
    : m_identity(identity), m_width(width), m_height(height) {
    // The refusal comes before the config is counted: a constructor that throws gets no destructor
    // call, so nothing would lower the count again.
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
        // Looked up at each event, since setInstallTracker() may have replaced or cleared it. The
        // shared mutex is released again before m_mutex is taken, so the two are not held together
        // here.
        const lang::Ptr<InstallTracker> tracker = sharedInstallTracker();
        if (!tracker)
            return;
        lang::MutexLock lock(m_mutex);
        m_commonData.update("ia", tracker->appsList());
    });
    lang::Ptr<InstallTracker> tracker;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        // Counting and creating under one lock keeps two configs made at the same time from each
        // creating a tracker.
        ++shared().configs;
        if (!shared().tracker)
            shared().tracker = new InstallTracker(identity);
        tracker = shared().tracker;
    }
    m_commonData.append("ia", tracker->appsList());
}

Config::~Config() {
    lang::Ptr<InstallTracker> last;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        // With two live configs, the first to go lowers the count to 1 and leaves the tracker; the
        // second reaches 0 and takes it out.
        if (--shared().configs == 0)
            last = std::move(shared().tracker);
    }
    // Outside the lock: the tracker cancels its work and waits for its thread.
    last = nullptr;
}

// Does nothing while another config lives, as that one still needs the tracker.
void Config::cancelTrackerIfLast() {
    std::lock_guard<std::mutex> lock(shared().mutex);
    if (shared().configs == 1 && shared().tracker)
        shared().tracker->cancel();
}

// Returns true at once when there is nothing to wait for: other configs are alive, or no tracker
// is set.
bool Config::waitForTrackerIfLast() {
    lang::Ptr<InstallTracker> tracker;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        if (shared().configs == 1)
            tracker = shared().tracker;
    }
    // Outside the lock: the wait may take until the deadline.
    return !tracker || tracker->waitForThread();
}

FormData Config::commonRequestData(const std::string& /*placement*/) const {
    lang::MutexLock lock(m_mutex);
    // A copy, so a later tracker update does not alter a request being built.
    return m_commonData;
}

// Values for the placement win over the general ones: general a=1, b=2 with b=3 for the placement
// gives a=1, b=3.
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
    lang::Ptr<InstallTracker> previous;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        previous = std::move(shared().tracker);
        shared().tracker = tracker;
    }
    // Released outside the lock for the same reason as in the destructor. The count of configs
    // stays as it was.
    previous = nullptr;
}

} // namespace nimbl::ads
