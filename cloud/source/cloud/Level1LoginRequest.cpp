/*
 * Sends one login form to the identity server and turns the reply into Tokens. The constructor
 * takes the values, and execute() signs the client id, fills the form, posts it and passes the
 * body to JsonAccessParser. The secret is not a form field: it only enters the signature. A cancel
 * flag has to be set before execute() to have an effect on that call.
 */
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/FormData.h>
#include <cloud/FormDataBody.h>
#include <cloud/HttpClient.h>
#include <cloud/JsonAccessParser.h>
#include <cloud/Level1LoginRequest.h>
#include <cloud/Request.h>
#include <cloud/StringProtector.h>

namespace nimbl {

Level1LoginRequest::Level1LoginRequest(const std::string& serverUrl, const std::string& clientId,
                                       const std::string& clientVersion, const std::string& persistentGuid,
                                       const std::string& installationId, const std::string& deviceType,
                                       const std::string& osName, const std::string& osVersion,
                                       const std::string& clientSecret,
                                       const std::string& distributionChannel, const std::string& locale,
                                       const std::string& utcOffset, const std::string& definition,
                                       const std::string& buildId)
    : m_serverUrl(serverUrl), m_clientId(clientId), m_clientVersion(clientVersion),
      m_persistentGuid(persistentGuid), m_installationId(installationId), m_deviceType(deviceType),
      m_osName(osName), m_osVersion(osVersion), m_clientSecret(clientSecret),
      m_distributionChannel(distributionChannel), m_locale(locale), m_utcOffset(utcOffset),
      m_definition(definition), m_buildId(buildId) {}

void Level1LoginRequest::setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag) {
    m_cancel = std::move(flag);
}

Tokens Level1LoginRequest::execute() const {
    Request request(m_serverUrl + "/identity/2.0/access");
    // Both halves are strings, so the order matters: signature first, then salt. The salt is new
    // on each call and travels in the form, because the signature cannot be recomputed without it.
    const auto [signature, salt] =
        StringProtector::createSignature(m_clientSecret, m_clientId, m_cancel.get());

    FormData form;
    form.append("clientId", m_clientId);
    form.append("clientSignature", signature);
    form.append("clientSalt", salt);
    form.append("clientVersion", m_clientVersion);
    form.append("persistentGuid", m_persistentGuid);
    form.append("installationId", m_installationId);
    form.append("deviceType", m_deviceType);
    form.append("os", m_osName);
    form.append("osVersion", m_osVersion);
    // Holds pointers to the members rather than copies, which is fine as the array ends with this
    // call.
    const std::pair<const char*, const std::string*> optional[] = {
        {"distributionChannel", &m_distributionChannel}, {"locale", &m_locale}, {"utcOffset", &m_utcOffset},
        {"definition", &m_definition},                   {"buildId", &m_buildId},
    };
    // An empty value leaves its key out instead of sending it blank: if only buildId is set, none
    // of the other four keys appears in the form.
    for (const auto& [key, value] : optional) {
        if (!value->empty())
            form.append(key, *value);
    }
    request << FormDataBody(form);
    // The signature step has already watched this flag; from here the request carries it into the
    // post.
    request.setCancelFlag(m_cancel);

    const net::HttpResponse response = Cloud::getClientInstance().post(request);
    // Any status but 200 is a failure, 201 and 204 included. The code goes into the exception as
    // well as its text, so that a caller need not parse the message.
    if (response.status != 200)
        throw CloudServiceException("Login level 1 failure: " + std::to_string(response.status),
                                    response.status);
    // Throws too when the reply is unreadable or a token is empty. The lifetime becomes a point in
    // time: 3600 seconds received at time 1000 gives an expiry of 4600.
    return JsonAccessParser().parse(response.body);
}

} // namespace nimbl
