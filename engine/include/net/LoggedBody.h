#pragma once

#include <cstddef>
#include <string>

namespace net {

/// The most bytes of a reply body that a log line or a message shows.
constexpr std::size_t LOGGED_BODY_BYTES = 512;

/// `body` made fit to stand in a log line or an exception message: its first LOGGED_BODY_BYTES bytes, with
/// the backslash and every control character escaped ("\\", "\n", "\r", "\t", else "\x1B" and the like),
/// followed, when the body is longer, by " ... (N bytes)" with its whole length.
///
/// ```
/// throw nimbl::CloudServiceException(net::loggedBody(response.body), response.status);
/// ```
std::string loggedBody(const std::string& body);

} // namespace net
