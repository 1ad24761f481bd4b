#pragma once

#include <atomic>
#include <cloud/Tokens.h>
#include <memory>
#include <string>

namespace nimbl {

/// The device login exchange: POSTs the signed form to the server URL + "/identity/2.0/access" and reads
/// the tokens from the reply.
///
/// The form holds, in this order: "clientId", "clientSignature", "clientSalt", "clientVersion",
/// "persistentGuid", "installationId", "deviceType", "os", "osVersion" (always, even when empty), then
/// "distributionChannel", "locale", "utcOffset", "definition" and "buildId" when not empty. The client
/// secret only signs the form (nimbl::StringProtector); it is never sent.
class Level1LoginRequest {
public:
    /// Fourteen strings in this order.
    Level1LoginRequest(const std::string& serverUrl, const std::string& clientId,
                       const std::string& clientVersion, const std::string& persistentGuid,
                       const std::string& installationId, const std::string& deviceType,
                       const std::string& osName, const std::string& osVersion,
                       const std::string& clientSecret, const std::string& distributionChannel,
                       const std::string& locale, const std::string& utcOffset, const std::string& definition,
                       const std::string& buildId);

    /// A flag that ends the exchange early once true.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag);

    /// Performs the exchange.
    /// @throws nimbl::CloudServiceException "Login level 1 failure: <status>" for any status but 200 (with
    ///         that status), the failures of nimbl::JsonAccessParser and the transport's.
    Tokens execute() const;

private:
    std::string m_serverUrl;
    std::string m_clientId;
    std::string m_clientVersion;
    std::string m_persistentGuid;
    std::string m_installationId;
    std::string m_deviceType;
    std::string m_osName;
    std::string m_osVersion;
    std::string m_clientSecret;
    std::string m_distributionChannel;
    std::string m_locale;
    std::string m_utcOffset;
    std::string m_definition;
    std::string m_buildId;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
};

} // namespace nimbl
