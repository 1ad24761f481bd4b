/*
 * Finds services by name in a map that either constructor fills: one from the cached reply, the
 * other from the server. The fetched text is cached as received, so both paths go through
 * JsonConfigParser and its checks.
 */
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/HttpClient.h>
#include <cloud/JsonConfigParser.h>
#include <cloud/Request.h>
#include <cloud/SecureStorage.h>
#include <cloud/ServiceConfigurationTable.h>

namespace nimbl {

namespace {

const std::string CACHE_KEY = "IdentityLevel1ConfigCache";

} // namespace

// With nothing cached the table stays empty and no service is available. Cached text that cannot
// be parsed throws out of the constructor.
ServiceConfigurationTable::ServiceConfigurationTable() {
    const std::string cached = SecureStorage().get(CACHE_KEY);
    if (!cached.empty())
        m_services = JsonConfigParser().parse(cached);
}

ServiceConfigurationTable::ServiceConfigurationTable(const std::string& serverUrl,
                                                     const std::string& accessToken,
                                                     std::shared_ptr<const std::atomic<bool>> cancel) {
    Request request(serverUrl + "/identity/2.0/config");
    if (!Cloud::isTrustedAddress(request.getUrl()))
        throw CloudServiceException("Refusing to send the access token to an address that is not https");
    request << "X-Access-Token: " + accessToken;
    request.setCancelFlag(std::move(cancel));

    const net::HttpResponse response = Cloud::getClientInstance().get(request);
    if (response.status != 200)
        throw CloudServiceException(
            "Login level 1 failure while fetching configuration: " + std::to_string(response.status),
            response.status);
    m_services = JsonConfigParser().parse(response.body);
    // Stored only after parse() has accepted it, so an unreadable reply leaves the earlier cache
    // entry in place.
    SecureStorage().set(CACHE_KEY, response.body);
}

// False also for a service that the parser left out because of its address.
bool ServiceConfigurationTable::isServiceAvailable(const std::string& name) const {
    return m_services.count(name) != 0;
}

// The reference points into the table's own map, so it must not outlive the table.
const ServiceConfiguration&
ServiceConfigurationTable::getServiceConfiguration(const std::string& name) const {
    const auto found = m_services.find(name);
    if (found == m_services.end())
        throw CloudServiceException("Service " + name + " is not available with this identity");
    return found->second;
}

} // namespace nimbl
