#pragma once

#include <cloud/Body.h>
#include <cloud/Request.h>
#include <string>

namespace nimbl {

class Identity;

/// A request to a path of a named service at an API version; the address comes from the identity's service
/// configuration when the request is sent.
///
/// ```
/// nimbl::BrellowRequest request("ads", "1.0", "ad");
/// request << nimbl::FormDataBody(form);
/// nimbl::HttpCloudClient().post(identity, request, nimbl::Identity::RETRIEVE_VALID);
/// ```
class BrellowRequest {
public:
    BrellowRequest(const std::string& serviceName, const std::string& version, const std::string& path);

    /// Adds the body's header lines and bytes to the held request.
    BrellowRequest& operator<<(const Body& body);

    /// A flag that, once true, ends the exchange early (nimbl::Request::setCancelFlag); null for none.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag);

    /// A copy of the held request addressed to nimbl::removeVersionInfoFromUrl(the service's URL) followed by
    /// the version, "/" and the path.
    /// @throws nimbl::CloudServiceException "Service <name> is not available with this identity".
    Request getRequest(const Identity& identity) const;

    const std::string& getServiceName() const { return m_serviceName; }
    const std::string& getVersion() const { return m_version; }
    const std::string& getPath() const { return m_path; }

private:
    std::string m_serviceName;
    std::string m_version;
    std::string m_path;
    Request m_request;
};

} // namespace nimbl
