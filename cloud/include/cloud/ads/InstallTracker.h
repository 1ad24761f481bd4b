#pragma once

#include <lang/Event.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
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
/// 1970 when it was stored) and is used without a request while its "ttl" (hours) lasts. Otherwise one
/// fetch per run goes out on a thread of its own; its list replaces the current one and UPDATED is posted.
/// A reply is checked (every game named with a name and a scheme) before it is stored, so a bad reply never
/// reaches the registry.
///
/// ```
/// lang::Ptr<nimbl::ads::InstallTracker> tracker = new nimbl::ads::InstallTracker(identity);
/// auto link = lang::event::listen(nimbl::ads::InstallTracker::UPDATED, [&] { use(tracker->appsList()); });
/// ```
class InstallTracker : public lang::Object {
public:
    /// Posted when a new list has been made from a fresh reply.
    static const lang::event::Event<void()> UPDATED;

    /// Reads the cached list, and starts a fetch unless the cache is fresh. The tracker keeps a reference to
    /// `identity` until the fetch has been joined, so the caller may drop its own meanwhile.
    explicit InstallTracker(Identity* identity);

    /// Waits for a running fetch.
    ~InstallTracker() override;

    InstallTracker(const InstallTracker&) = delete;
    InstallTracker& operator=(const InstallTracker&) = delete;

    /// The names of the installed games joined by "," (empty until known). Any thread.
    std::string appsList() const;

    /// Makes the list from a "gameList" reply. @throws the util::JSON exception of a missing or mistyped
    /// member, leaving the list unchanged.
    void updateAppsList(const util::JSON& reply);

    /// Asks the ads service for the games, checks and stores the reply, updates the list and posts UPDATED;
    /// a failure is logged ("Failed to fetch tracked apps: <text>", tag "Ads/InstallTracker", WARNING) and
    /// changes nothing.
    void fetchTrackedApps(Identity* identity);

    /// The installed games of a "gameList" reply, in reply order, joined by ",".
    /// @throws the util::JSON exception of a missing or mistyped member.
    static std::string installedGames(const util::JSON& reply);

private:
    std::string m_appsList;
    mutable lang::Mutex m_mutex;
    lang::Ptr<Identity> m_fetchIdentity;
    lang::Ptr<lang::Thread> m_worker;
    lang::Ptr<lang::event::Link> m_updatedLink;
};

} // namespace nimbl::ads
