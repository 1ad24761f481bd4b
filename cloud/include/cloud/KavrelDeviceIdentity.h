#pragma once

#include <cloud/IdentityLevel1.h>

namespace nimbl {

/// The device's own identity: logs in with the device's hardware hash and installation id (no user account)
/// and a form signed with the client secret (nimbl::Level1LoginRequest), then fetches the service
/// configuration with the new access token; only then are the new tokens stored.
///
/// ```
/// lang::Ptr<nimbl::KavrelDeviceIdentity> identity = new nimbl::KavrelDeviceIdentity(
///     nimbl::CloudSettings::serverUrl(), nimbl::CloudSettings::clientId(),
///     nimbl::CloudSettings::clientVersion(), nimbl::CloudSettings::clientSecret(), "", "apple", "", "");
/// identity->login();                   // on a thread of its own: it blocks for two exchanges
/// identity->isServiceAvailable("ads"); // any thread, never waits for a login
/// ```
class KavrelDeviceIdentity : public IdentityLevel1 {
public:
    /// Eight strings in this order; the four optional facts may be empty, and then are not sent.
    KavrelDeviceIdentity(const std::string& serverUrl, const std::string& clientId,
                         const std::string& clientVersion, const std::string& clientSecret,
                         const std::string& locale, const std::string& distributionChannel,
                         const std::string& definition, const std::string& buildId);
    ~KavrelDeviceIdentity() override;

    /// Logs the device in, holding the token mutex throughout. When anything fails, tokens and services
    /// stay as they were.
    /// @throws nimbl::CloudServiceException: "Login cancelled"; "Refusing to send the access token to an
    ///         address that is not https" for a server address that may not receive it; the failures of
    ///         nimbl::Level1LoginRequest::execute() and of nimbl::ServiceConfigurationTable's fetch.
    void login() override;

private:
    const std::string m_locale;
    const std::string m_distributionChannel;
    const std::string m_definition;
    const std::string m_buildId;
};

} // namespace nimbl
