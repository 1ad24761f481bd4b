#pragma once

#include <atomic>
#include <cloud/Cloud.h>
#include <cstdint>
#include <lang/Event.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
#include <memory>
#include <pf/OneShotTimer.h>
#include <string>

namespace lang {
class Thread;
}
namespace util {
class JSON;
}

namespace nimbl {
class Identity;
}

namespace nimbl::ads {

/// The list of the maker's games installed on this device, as every ad request reports it ("ia"): the ads
/// service names the games to look for ("gameList"), and a game counts as installed when the system can
/// open its URL scheme ("<scheme>://open", pf::Launcher::canOpenProgram).
///
/// The last reply is kept in the registry under "ads" / "installTracker" with the member "ts" (seconds since
/// 1970 when it was stored) and is used without a request while its "ttl" (hours) lasts. The tracker's own
/// thread checks the games, first those of the stored reply and then, unless it is fresh, those of one fetch
/// per run; each list it makes replaces the current one and posts UPDATED. So the thread that makes the
/// tracker never waits for a check nor for the network, and the registry is never locked during a check.
/// The thread starts in the frame after the one that made the tracker (at the first event processing that
/// ages time), so that its work never shares the machine with that frame, and runs at the lowest priority.
/// A reply is checked as a whole against its schema before it is stored, so a bad reply never reaches the
/// registry: "gameCount" a required whole number from 0 to INT32_MAX, "ttl" an optional whole number of hours
/// up to MAX_TTL_HOURS, and each game looked for ("game_0" on) a required object with the strings "name" and
/// "scheme". Only its first MAX_GAMES games are looked for, with a WARNING when it names more. The stored
/// reply is checked the same way, "ttl" and "ts" (from 0 on) required; one that its schema refuses is logged
/// ("Failed to read tracked apps: "ttl" is missing") and fetched again.
///
/// ```
/// lang::Ptr<nimbl::ads::InstallTracker> tracker = new nimbl::ads::InstallTracker(identity);
/// auto link = lang::event::listen(nimbl::ads::InstallTracker::UPDATED, [&] { use(tracker->appsList()); });
/// ```
class InstallTracker : public lang::Object {
public:
    /// Posted when a new list has been made, from the stored reply or from a fresh one.
    static const lang::event::Event<void()> UPDATED;

    /// The most games of a reply that are looked for.
    static constexpr int MAX_GAMES = 64;

    /// The longest life of a reply that a reply may give ("ttl"), in hours: ten years.
    static constexpr std::int64_t MAX_TTL_HOURS = Cloud::TEN_YEARS_SECONDS / 3600;

    /// Reads the stored reply; the next frame starts the thread that checks its games and fetches a new reply
    /// unless it is fresh. The tracker keeps a reference to `identity` until its thread has been joined, so
    /// the caller may drop its own meanwhile. Main thread, as is the destruction.
    explicit InstallTracker(Identity* identity);

    /// Cancels (see cancel()) and waits for the thread, which ends after the check it is running.
    ~InstallTracker() override;

    InstallTracker(const InstallTracker&) = delete;
    InstallTracker& operator=(const InstallTracker&) = delete;

    /// The names of the installed games joined by "," (empty until known). Any thread.
    std::string appsList() const;

    /// Makes the list from a "gameList" reply, checking its games on the calling thread.
    /// @throws util::BadMember naming the first member its schema refuses, leaving the list unchanged.
    void updateAppsList(const util::JSON& reply);

    /// Asks the ads service for the games, checks and stores the reply, updates the list and posts UPDATED;
    /// a failure is logged ("Failed to fetch tracked apps: <text>", tag "Ads/InstallTracker", WARNING) and
    /// changes nothing. Blocks for the exchange and the checks.
    void fetchTrackedApps(Identity* identity);

    /// Ends the fetch's exchange early and skips the checks not yet made; the thread then publishes no list.
    /// Any thread; it waits for nothing.
    void cancel();

    /// Cancels and waits for the thread, at most until lang::Shutdown::waitEnd(), the shutdown's one
    /// deadline while the program quits. False when the thread still runs then (noted with
    /// lang::Shutdown::left()): it uses the tracker, which must then be left whole. Main thread.
    bool waitForThread();

    /// The installed games of a "gameList" reply, in reply order, joined by ",".
    /// @throws util::BadMember naming the first member its schema refuses.
    static std::string installedGames(const util::JSON& reply);

private:
    void startThread(const util::JSON& stored, Identity* identity);
    void run(const util::JSON& stored, Identity* identity);
    std::string checkGames(const util::JSON& reply) const;
    void publish(const std::string& list);

    std::string m_appsList;
    mutable lang::Mutex m_mutex;
    const std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    lang::Ptr<Identity> m_fetchIdentity;
    pf::OneShotTimer m_start;
    lang::Ptr<lang::Thread> m_worker;
    lang::Shutdown::Cancel m_shutdownCancel{"the install tracker", [flag = m_cancel] { flag->store(true); }};
};

} // namespace nimbl::ads
