#pragma once

#include <lang/Exception.h>
#include <net/HttpFailure.h>

namespace net {

/// The exception of the HTTP client: a malformed header line, a transport failure (with the transport's
/// own description, "HTTP request did timeout", "HTTP request was cancelled" or "Operation was aborted by a
/// call-back function"), a refused redirect ("Redirect ... refused: ...", "More than 5 redirects"), a reply
/// over its limit ("Reply larger than N bytes") and an answer "HTTP response with status 200-OK but no
/// headers and no body". failure() tells which, for a caller that acts on the cause or names it.
class HttpRequestException : public lang::Exception {
public:
    /// A failure of the kind `failure` described by `message`.
    HttpRequestException(HttpFailure failure, const lang::Format& message)
        : lang::Exception(message), m_failure(failure) {}

    /// The kind of the failure.
    HttpFailure failure() const { return m_failure; }

private:
    HttpFailure m_failure;
};

} // namespace net
