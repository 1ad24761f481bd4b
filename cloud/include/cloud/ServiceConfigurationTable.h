#pragma once

#include <atomic>
#include <cloud/ServiceConfiguration.h>
#include <map>
#include <memory>
#include <string>

namespace nimbl {

/// The cloud services an identity may use, by name: fetched from the identity server after each login and
/// kept, as the reply text, in the registry's "cloud"."IdentityLevel1ConfigCache" so that the next run knows
/// them before it logs in.
///
/// ```
/// nimbl::ServiceConfigurationTable table(serverUrl, accessToken); // GET <serverUrl>/identity/2.0/config
/// if (table.isServiceAvailable("ads"))
///     std::string url = table.getServiceConfiguration("ads").getUrl();
/// ```
///
/// A value: its queries are const and need no lock.
class ServiceConfigurationTable {
public:
    using Map = std::map<std::string, ServiceConfiguration>;

    /// The table of the cached reply; empty when there is none.
    /// @throws nimbl::CloudServiceException when the cached text does not parse (nimbl::JsonConfigParser).
    ServiceConfigurationTable();

    /// The table fetched with `accessToken` from `serverUrl` + "/identity/2.0/config" (header
    /// "X-Access-Token"); the reply is parsed, then cached. `cancel`, when not null, ends the exchange early.
    /// @throws nimbl::CloudServiceException:
    ///         "Refusing to send the access token to an address that is not https"
    ///         (nimbl::Cloud::isTrustedAddress), "Login level 1 failure while fetching configuration:
    ///         <status>" for any status but 200 (with that status), the parse errors of
    ///         nimbl::JsonConfigParser, and the transport's failures. The cache is then left as it was.
    ServiceConfigurationTable(const std::string& serverUrl, const std::string& accessToken,
                              std::shared_ptr<const std::atomic<bool>> cancel = nullptr);

    bool isServiceAvailable(const std::string& name) const;

    /// @throws nimbl::CloudServiceException "Service <name> is not available with this identity".
    const ServiceConfiguration& getServiceConfiguration(const std::string& name) const;

    const Map& getAllServiceConfigurations() const { return m_services; }

private:
    Map m_services;
};

} // namespace nimbl
