/*
 * Keeps the service configurations that belong to an identity and fetches them with an access
 * token. The table starts from the cache, if that parses, and fetchConfiguration() replaces it as
 * a whole. Readers take a shared pointer under the mutex and search without it, so a table being
 * replaced lives on until its last reader is done. The cancel flag is shared with the fetch, so
 * cancelLogin() can reach one that is running.
 */
#include <cloud/CloudServiceException.h>
#include <cloud/IdentityLevel1.h>
#include <cloud/SecureStorage.h>
#include <lang/Log.h>

namespace nimbl {

namespace {

/// The cached table, or an empty one when the cache does not parse: that text is logged, dropped from the
/// cache, and the next login fetches the configuration again.
std::shared_ptr<const ServiceConfigurationTable> cachedTable() {
    try {
        return std::make_shared<const ServiceConfigurationTable>();
    } catch (const CloudServiceException& e) {
        lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Cached service configuration dropped: %s", e.what());
        SecureStorage().remove("IdentityLevel1ConfigCache");
        // Null stands for "no table yet", and the lookups below test for it.
        return nullptr;
    }
}

} // namespace

IdentityLevel1::IdentityLevel1(const std::string& serverUrl, const std::string& clientId,
                               const std::string& clientVersion, const std::string& clientSecret)
    : m_serverUrl(serverUrl), m_clientId(clientId), m_clientSecret(clientSecret),
      m_clientVersion(clientVersion), m_table(cachedTable()),
      m_cancel(std::make_shared<std::atomic<bool>>(false)) {}

IdentityLevel1::~IdentityLevel1() = default;

std::string IdentityLevel1::getServerUrl() const {
    return m_serverUrl;
}

std::shared_ptr<const ServiceConfigurationTable> IdentityLevel1::table() const {
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_table;
}

// Throws when there is no table at all, whereas isServiceAvailable() answers false and
// getAllServiceConfigurations() gives an empty map.
ServiceConfiguration IdentityLevel1::getServiceConfiguration(const std::string& name) const {
    const std::shared_ptr<const ServiceConfigurationTable> services = table();
    if (!services)
        throw CloudServiceException("Service " + name + " is not available with this identity");
    return services->getServiceConfiguration(name);
}

bool IdentityLevel1::isServiceAvailable(const std::string& name) const {
    const std::shared_ptr<const ServiceConfigurationTable> services = table();
    return services && services->isServiceAvailable(name);
}

ServiceConfigurationTable::Map IdentityLevel1::getAllServiceConfigurations() const {
    const std::shared_ptr<const ServiceConfigurationTable> services = table();
    return services ? services->getAllServiceConfigurations() : ServiceConfigurationTable::Map();
}

void IdentityLevel1::fetchConfiguration(const std::string& accessToken) {
    std::shared_ptr<const ServiceConfigurationTable> fetched;
    try {
        // The fetch runs before the mutex is taken, so lookups go on with the old table meanwhile.
        // If it throws, that table stays in place.
        fetched = std::make_shared<const ServiceConfigurationTable>(m_serverUrl, accessToken, m_cancel);
    } catch (const CloudServiceException& e) {
        // A fetch cancelled by the owner's shutdown is no trouble to tell.
        if (!isLoginCancelled())
            noteFetchFailure(e.cause());
        throw;
    }
    std::lock_guard<std::mutex> lock(m_tableMutex);
    m_table = std::move(fetched);
    if (!m_fetchTrouble.empty()) {
        lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "Service configuration fetch succeeds again");
        m_fetchTrouble.clear();
    }
}

// Logs a cause only when it differs from the last one: failures A, A, B give two warnings. A
// successful fetch clears the memory, so a later B is logged again. It takes m_tableMutex itself,
// so the caller must not hold it.
void IdentityLevel1::noteFetchFailure(const std::string& cause) {
    std::lock_guard<std::mutex> lock(m_tableMutex);
    if (cause == m_fetchTrouble)
        return;
    m_fetchTrouble = cause;
    lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Service configuration fetch failed: %s", cause.c_str());
}

// No function here lowers the flag again, so a cancelled identity stays cancelled.
void IdentityLevel1::cancelLogin() {
    m_cancel->store(true);
}

bool IdentityLevel1::isLoginCancelled() const {
    return m_cancel->load();
}

// Lets a login stop between its steps, where no transfer is watching the flag.
void IdentityLevel1::throwIfLoginCancelled() const {
    if (isLoginCancelled())
        throw CloudServiceException("Login cancelled");
}

} // namespace nimbl
