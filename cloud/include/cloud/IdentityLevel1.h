#pragma once

#include <atomic>
#include <cloud/Identity.h>
#include <memory>
#include <mutex>

namespace nimbl {

/// An identity of the cloud's identity server: its address, the client's credentials and the table of
/// services that the last login fetched.
///
/// The table starts as the configuration cached by the last successful login of any run (a cached text that
/// no longer parses is logged as a WARNING under the tag "Cloud", dropped from the cache and fetched again by
/// the next login), and each successful login replaces it. It is replaced and read under a short lock of its
/// own, never held across an exchange, so that service queries on any thread neither see a half-replaced
/// table nor wait for a login.
///
/// A failed fetch of the configuration is logged once as a WARNING under the tag "Cloud", "Service
/// configuration fetch failed: <cause>" (the transport failure's kind, "status N", or the refusal of the
/// reply naming its member), not once per attempt: again only when the cause changes, and the first success
/// after it says "Service configuration fetch succeeds again" at INFO. A fetch ended by cancelLogin() is
/// not logged.
///
/// cancelLogin() lets the owner end a login at shutdown: the running exchange ends within about a second.
class IdentityLevel1 : public Identity {
public:
    /// Note the order: the version before the secret. No value is logged.
    IdentityLevel1(const std::string& serverUrl, const std::string& clientId,
                   const std::string& clientVersion, const std::string& clientSecret);
    ~IdentityLevel1() override;

    std::string getServerUrl() const override;
    ServiceConfiguration getServiceConfiguration(const std::string& name) const override;
    bool isServiceAvailable(const std::string& name) const override;
    ServiceConfigurationTable::Map getAllServiceConfigurations() const override;

    /// Fetches the service configuration with `accessToken` (nimbl::ServiceConfigurationTable) and replaces
    /// this identity's table with it. @throws as the fetch does; the table then stays as it was.
    void fetchConfiguration(const std::string& accessToken);

    /// Ends a running login's exchange within about a second and makes every later login fail at once with
    /// "Login cancelled". For the owner's shutdown; any thread.
    void cancelLogin();

    /// Whether cancelLogin() was called.
    bool isLoginCancelled() const;

protected:
    const std::string& clientId() const { return m_clientId; }
    const std::string& clientVersion() const { return m_clientVersion; }
    const std::string& clientSecret() const { return m_clientSecret; }

    /// The flag that cancelLogin() sets, for the login's requests.
    std::shared_ptr<const std::atomic<bool>> cancelFlag() const { return m_cancel; }

    /// @throws nimbl::CloudServiceException "Login cancelled" after cancelLogin().
    void throwIfLoginCancelled() const;

private:
    std::shared_ptr<const ServiceConfigurationTable> table() const;

    /// Logs a failed fetch for `cause`, unless the trouble under way has the same cause.
    void noteFetchFailure(const std::string& cause);

    const std::string m_serverUrl;
    const std::string m_clientId;
    const std::string m_clientSecret;
    const std::string m_clientVersion;
    mutable std::mutex m_tableMutex;
    std::shared_ptr<const ServiceConfigurationTable> m_table;
    /// The cause of the failed fetches under way, guarded by m_tableMutex; empty when the last one succeeded.
    std::string m_fetchTrouble;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace nimbl
