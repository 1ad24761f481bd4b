#include <cloud/FormData.h>
#include <cloud/FormDataBody.h>
#include <cloud/Identity.h>
#include <cloud/UniqueDeviceIdentifier.h>
#include <cloud/ads/InstallTracker.h>
#include <cloud/core/BrellowRequest.h>
#include <cloud/core/HttpCloudClient.h>
#include <ctime>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <lang/Thread.h>
#include <pf/Launcher.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>

namespace nimbl::ads {

namespace {

const char* const TRACKER_TAG = "Ads/InstallTracker";

util::JSON& cachedReply(util::RegistryAccessor& accessor) {
    return accessor.registry()["ads"]["installTracker"];
}

} // namespace

const lang::event::Event<void()> InstallTracker::UPDATED;

InstallTracker::InstallTracker(Identity* identity) {
    try {
        util::RegistryAccessor accessor;
        const util::JSON cached = cachedReply(accessor);
        if (cached.has("ts")) {
            updateAppsList(cached);
            const std::int64_t expiry = cached.getInt64("ts") + cached.getInt64("ttl") * 3600;
            if (static_cast<std::int64_t>(std::time(nullptr)) < expiry)
                return;
        }
    } catch (const std::exception& e) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to read tracked apps: %s", e.what());
    }
    m_updatedLink = lang::event::listen(UPDATED, [this] { m_worker = nullptr; });
    try {
        // The application may drop its identity while the fetch runs: the tracker holds it until the fetch
        // has been joined.
        m_fetchIdentity = identity;
        m_worker = new lang::Thread([this, identity] { fetchTrackedApps(identity); }, true);
    } catch (const std::exception& e) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to spawn a thread: %s", e.what());
    }
}

InstallTracker::~InstallTracker() {
    m_updatedLink = nullptr;
    m_worker = nullptr;
}

std::string InstallTracker::appsList() const {
    lang::MutexLock lock(m_mutex);
    return m_appsList;
}

void InstallTracker::updateAppsList(const util::JSON& reply) {
    const std::string list = installedGames(reply);
    lang::MutexLock lock(m_mutex);
    m_appsList = list;
}

std::string InstallTracker::installedGames(const util::JSON& reply) {
    const int count = reply.getInt("gameCount");
    pf::Launcher launcher;
    std::string list;
    for (int i = 0; i < count; ++i) {
        const util::JSON& game = reply.get(lang::Format("game_{0}", i).format());
        const std::string& name = game.getString("name");
        const std::string& scheme = game.getString("scheme");
        if (launcher.canOpenProgram(scheme, "")) {
            if (!list.empty())
                list += ",";
            list += name;
        }
    }
    return list;
}

void InstallTracker::fetchTrackedApps(Identity* identity) {
    try {
        FormData form;
        form.append("did", UniqueDeviceIdentifier::getIdentifier());
        BrellowRequest request("ads", "1.0", "gameList");
        request << FormDataBody(form);
        const net::HttpResponse response = HttpCloudClient().post(*identity, request, Identity::RETRIEVE_VALID);
        util::JSON reply;
        reply.parse(response.body);
        const std::string list = installedGames(reply);
        reply["ts"] = static_cast<std::int64_t>(std::time(nullptr));
        {
            util::RegistryAccessor accessor;
            cachedReply(accessor) = reply;
            lang::MutexLock lock(m_mutex);
            m_appsList = list;
        }
        lang::event::post(UPDATED);
    } catch (const std::exception& e) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to fetch tracked apps: %s", e.what());
    }
}

} // namespace nimbl::ads
