/*
 * Logs a device in: it posts a signed form that describes the device, uses the access token from
 * the reply to fetch the service configuration, and stores the tokens last. The constructor keeps
 * four values that go into that form and hands the address, client id, version and secret to the
 * base class. A failure at any step leaves login() as an exception.
 */
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/Level1LoginRequest.h>
#include <cloud/UniqueDeviceIdentifier.h>
#include <cloud/Utils.h>
#include <lang/Ptr.h>
#include <pf/DeviceInfo.h>
#include <pf/InstallationID.h>

namespace nimbl {

KavrelDeviceIdentity::KavrelDeviceIdentity(const std::string& serverUrl, const std::string& clientId,
                                           const std::string& clientVersion, const std::string& clientSecret,
                                           const std::string& locale, const std::string& distributionChannel,
                                           const std::string& definition, const std::string& buildId)
    : IdentityLevel1(serverUrl, clientId, clientVersion, clientSecret), m_locale(locale),
      m_distributionChannel(distributionChannel), m_definition(definition), m_buildId(buildId) {}

KavrelDeviceIdentity::~KavrelDeviceIdentity() = default;

void KavrelDeviceIdentity::login() {
    // Lives until login() returns, so the cancel check, both requests and the token update all run
    // within it.
    TokenLock lock(*this);
    throwIfLoginCancelled();
    // The reply carries the tokens and the configuration fetch sends one: both need a trusted address.
    if (!Cloud::isTrustedAddress(getServerUrl() + "/"))
        throw CloudServiceException("Refusing to send the access token to an address that is not https");

    const std::string deviceId = UniqueDeviceIdentifier::getIdentifier();
    const std::string installationId = pf::getInstallationID();
    lang::Ptr<pf::DeviceInfo> device = new pf::DeviceInfo;
    Level1LoginRequest request(getServerUrl(), clientId(), clientVersion(), deviceId, installationId,
                               device->getModel(), device->getOSName(), device->getOSVersion(),
                               clientSecret(), m_distributionChannel, m_locale, Utils::getOffsetFromUTC(),
                               m_definition, m_buildId);
    // Must come before execute(), which reads the flag for both the key derivation and the post.
    request.setCancelFlag(cancelFlag());
    const Tokens tokens = request.execute();
    // Runs before updateTokens(): if the fetch throws, the new tokens are dropped with this local
    // and never stored.
    fetchConfiguration(tokens.getAccessToken());
    updateTokens(tokens);
}

} // namespace nimbl
