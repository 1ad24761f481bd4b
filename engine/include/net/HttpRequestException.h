#pragma once

#include <lang/Exception.h>

namespace net {

/// The exception of the HTTP client: a malformed header line, a transport failure (with the transport's
/// own description, "HTTP request did timeout", "HTTP request was cancelled" or "Operation was aborted by a
/// call-back function"), a refused redirect ("Redirect ... refused: ...", "More than 5 redirects"), a reply
/// over its limit ("Reply larger than N bytes") and an answer "HTTP response with status 200-OK but no
/// headers and no body".
class HttpRequestException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

} // namespace net
