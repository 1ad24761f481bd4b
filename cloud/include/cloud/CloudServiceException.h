#pragma once

#include <stdexcept>
#include <string>

namespace nimbl {

/// The one failure the cloud client raises: a message and the HTTP status of the refused answer, or -1 when
/// the failure has no HTTP status (a transport failure, an unreadable reply, a missing service).
///
/// ```
/// try {
///     nimbl::HttpCloudClient().post(identity, request, nimbl::Identity::RETRIEVE_VALID);
/// } catch (const nimbl::CloudServiceException& e) {
///     if (e.getStatus() == 400) { /* the server refused the content: do not send it again */ }
/// }
/// ```
///
/// No message made by the cloud client holds a secret or a token.
class CloudServiceException : public std::runtime_error {
public:
    /// A failure with `message` and `status` (-1: no HTTP status).
    explicit CloudServiceException(const std::string& message, int status = -1);

    /// The HTTP status, or -1.
    int getStatus() const { return m_status; }

private:
    int m_status;
};

} // namespace nimbl
