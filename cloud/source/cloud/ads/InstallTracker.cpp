#include <cloud/CloudServiceException.h>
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
#include <limits>
#include <pf/Launcher.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <util/JSONSchema.h>
#include <util/RegistryAccessor.h>
#include <vector>

namespace nimbl::ads {

namespace {

const char* const TRACKER_TAG = "Ads/InstallTracker";

/// The nice value of the tracker's thread: the lowest scheduling priority.
constexpr int LOWEST_PRIORITY = 19;

/// Thrown by the checks once the tracker is cancelled; never leaves the tracker.
struct Cancelled {};

/// The time a stored reply may name, in seconds since 1970: its expiry ("ts" and "ttl" hours) still fits in
/// 64 bits.
constexpr std::int64_t MAX_STORED_AT =
    std::numeric_limits<std::int64_t>::max() - InstallTracker::MAX_TTL_HOURS * 3600;

/// A game of a game list: its name, and the URL scheme that opens it.
const util::Schema GAME = util::Schema::object({
    util::Schema::required("name", util::Schema::string()),
    util::Schema::required("scheme", util::Schema::string()),
});

/// A game list that names `count` games ("gameCount", then "game_0" on; those past MAX_GAMES are not read),
/// as the service sends it (`stored` false: "ttl" is optional) or as the registry keeps it (`stored` true:
/// "ttl" and "ts", the second it was stored, are required).
util::Schema gameListSchema(std::int64_t count, bool stored) {
    const util::Schema ttl = util::Schema::integer(0, InstallTracker::MAX_TTL_HOURS);
    std::vector<util::Schema::Member> members = {
        util::Schema::required("gameCount",
                               util::Schema::integer(0, std::numeric_limits<std::int32_t>::max())),
        stored ? util::Schema::required("ttl", ttl) : util::Schema::optional("ttl", ttl),
    };
    if (stored)
        members.push_back(util::Schema::required("ts", util::Schema::integer(0, MAX_STORED_AT)));
    for (std::int64_t i = 0; i < count && i < InstallTracker::MAX_GAMES; ++i)
        members.push_back(util::Schema::required(lang::Format("game_{0}", i).format(), GAME));
    return util::Schema::object(std::move(members));
}

/// Checks the game list `reply` against its schema (gameListSchema()) and gives its count of games.
/// @throws util::BadMember naming the first member refused.
std::int64_t checkGameList(const util::JSON& reply, bool stored) {
    gameListSchema(0, stored).check(reply);
    const std::int64_t count =
        util::readInteger(reply, "gameCount", 0, std::numeric_limits<std::int32_t>::max());
    gameListSchema(count, stored).check(reply);
    return count;
}

/// The installed games of `reply`, a game list that follows its schema, checked one after the other until
/// `cancel` is set.
/// @throws Cancelled once `cancel` is set.
std::string listInstalled(const util::JSON& reply, std::int64_t count, const std::atomic<bool>* cancel) {
    if (count > InstallTracker::MAX_GAMES) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The game list names %lld games; only the first %d are looked for",
                       static_cast<long long>(count), InstallTracker::MAX_GAMES);
    }
    pf::Launcher launcher;
    std::string list;
    for (std::int64_t i = 0; i < count && i < InstallTracker::MAX_GAMES; ++i) {
        if (cancel && cancel->load())
            throw Cancelled();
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

/// Whether the stored reply `stored`, which follows its schema, is fresh: its "ttl" (hours) has not run out
/// since its "ts".
bool isFresh(const util::JSON& stored) {
    const std::int64_t storedAt = util::readInteger(stored, "ts", 0, MAX_STORED_AT);
    const std::int64_t hours = util::readInteger(stored, "ttl", 0, InstallTracker::MAX_TTL_HOURS);
    return static_cast<std::int64_t>(std::time(nullptr)) < storedAt + hours * 3600;
}

} // namespace

const lang::event::Event<void()> InstallTracker::UPDATED;

InstallTracker::InstallTracker(Identity* identity) {
    util::JSON stored;
    try {
        // Read only, so that the registry is not written.
        util::RegistryAccessor accessor;
        const util::JSON& registry = accessor.registry();
        if (registry.hasObject("ads") && registry.get("ads").has("installTracker"))
            stored = registry.get("ads").get("installTracker");
    } catch (const std::exception& e) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to read tracked apps: %s", causeOf(e).c_str());
    }
    // The application may drop its identity while the thread runs: the tracker holds it until the join.
    m_fetchIdentity = identity;
    // The smallest wait there is: due at the first event processing that ages time, the next frame's.
    m_start.start(std::numeric_limits<float>::min(),
                  [this, stored, identity] { startThread(stored, identity); });
}

void InstallTracker::startThread(const util::JSON& stored, Identity* identity) {
    if (m_cancel->load())
        return;
    try {
        m_worker = new lang::Thread([this, stored, identity] { run(stored, identity); }, true);
    } catch (const std::exception& e) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to spawn a thread: %s", e.what());
    }
}

InstallTracker::~InstallTracker() {
    cancel();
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
    return listInstalled(reply, checkGameList(reply, false), nullptr);
}

void InstallTracker::cancel() {
    m_cancel->store(true);
}

bool InstallTracker::waitForThread() {
    cancel();
    return !m_worker || m_worker->joinBeforeDeadline("the install tracker", TRACKER_TAG);
}

void InstallTracker::run(const util::JSON& stored, Identity* identity) {
    // Linux gives each thread its own nice value: this lowers the tracker's thread alone.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), LOWEST_PRIORITY);
    bool fresh = false;
    try {
        if (!stored.isNull()) {
            const std::int64_t count = checkGameList(stored, true);
            publish(listInstalled(stored, count, m_cancel.get()));
            fresh = isFresh(stored);
        }
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& e) {
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to read tracked apps: %s", causeOf(e).c_str());
    }
    if (!fresh)
        fetchTrackedApps(identity);
}

std::string InstallTracker::checkGames(const util::JSON& reply) const {
    return listInstalled(reply, checkGameList(reply, false), m_cancel.get());
}

void InstallTracker::publish(const std::string& list) {
    if (m_cancel->load())
        return;
    {
        lang::MutexLock lock(m_mutex);
        m_appsList = list;
    }
    lang::event::post(UPDATED);
}

void InstallTracker::fetchTrackedApps(Identity* identity) {
    try {
        FormData form;
        form.append("did", UniqueDeviceIdentifier::getIdentifier());
        BrellowRequest request("ads", "1.0", "gameList");
        request << FormDataBody(form);
        request.setCancelFlag(m_cancel);
        const net::HttpResponse response =
            HttpCloudClient().post(*identity, request, Identity::RETRIEVE_VALID);
        util::JSON reply;
        reply.parseStrict(response.body);
        const std::string list = checkGames(reply);
        // The stored copy says how long it is fresh: a list sent without "ttl" is fresh for no hour.
        reply["ttl"] = util::readOptionalInteger(reply, "ttl", 0, MAX_TTL_HOURS).value_or(0);
        reply["ts"] = static_cast<std::int64_t>(std::time(nullptr));
        {
            util::RegistryAccessor accessor;
            accessor.registry()["ads"]["installTracker"] = reply;
        }
        publish(list);
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
        if (m_cancel->load())
            return;
        lang::log::log(TRACKER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to fetch tracked apps: %s", causeOf(e).c_str());
    }
}

} // namespace nimbl::ads
