/*
 * Keeps a service name, version, path and request template, and turns them into a complete request
 * once an identity is known.
 */
#include <cloud/Identity.h>
#include <cloud/core/BrellowRequest.h>
#include <cloud/core/ServiceUrl.h>
#include <utility>

namespace nimbl {

BrellowRequest::BrellowRequest(const std::string& serviceName, const std::string& version,
                               const std::string& path)
    : m_serviceName(serviceName), m_version(version), m_path(path), m_request("URL_NOT_SET") {}

BrellowRequest& BrellowRequest::operator<<(const Body& body) {
    m_request << body;
    return *this;
}

void BrellowRequest::setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag) {
    m_request.setCancelFlag(std::move(flag));
}

Request BrellowRequest::getRequest(const Identity& identity) const {
    const std::string serviceUrl = getServiceUrl(identity, m_serviceName);
    // Works on a copy, so the template keeps its placeholder address and can be resolved again for
    // another identity. A service address ending in "/svc/1/", with version "2" and path "a",
    // comes out ending in "/svc/2/a".
    Request request = m_request;
    request.setUrl(removeVersionInfoFromUrl(serviceUrl) + m_version + "/" + m_path);
    return request;
}

} // namespace nimbl
