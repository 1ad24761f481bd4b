#pragma once

#include <net/HttpFailure.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace nimbl {

/// The one failure the cloud client raises: a message and the HTTP status of the refused answer, or -1 when
/// the failure has no HTTP status (a transport failure, an unreadable reply, a missing service). A transport
/// failure also carries its kind (net::HttpFailure), which the log names rather than the transport's text.
///
/// ```
/// try {
///     nimbl::HttpCloudClient().post(identity, request, nimbl::Identity::RETRIEVE_VALID);
/// } catch (const nimbl::CloudServiceException& e) {
///     if (e.getStatus() == 400) { /* the server refused the content: do not send it again */ }
///     log("upload failed: %s", e.cause().c_str()); // "connection refused", "time-out", ...
/// }
/// ```
///
/// No message made by the cloud client holds a secret or a token.
class CloudServiceException : public std::runtime_error {
public:
    /// A failure with `message` and `status` (-1: no HTTP status).
    explicit CloudServiceException(const std::string& message, int status = -1);

    /// A transport failure of the kind `failure` described by `message`; status -1.
    CloudServiceException(const std::string& message, net::HttpFailure failure);

    /// The HTTP status, or -1.
    int getStatus() const { return m_status; }

    /// The kind of a transport failure; empty for any other failure.
    std::optional<net::HttpFailure> getFailure() const { return m_failure; }

    /// The cause as the log names it: the words of a transport failure's kind (net::describe()) rather than
    /// the transport's own text, else the message.
    std::string cause() const;

private:
    int m_status;
    std::optional<net::HttpFailure> m_failure;
};

/// The cause of `failure` as the log names it: CloudServiceException::cause() for the cloud client's
/// failures, the words of its kind for a net::HttpRequestException (net::describe()), the message of a
/// util::JSON::ParseError made fit for one log line by lang::log::outside() (it quotes the text it could not
/// read, on lines of their own), else what(). The other messages hold outside text only escaped already (a
/// reply's body through net::loggedBody(), a member path through util::Schema).
std::string causeOf(const std::exception& failure);

} // namespace nimbl
