#pragma once

#include <cstddef>
#include <string>

namespace net {

/// The most bytes of a reply body that a log line or a message shows, escapes included.
constexpr std::size_t LOGGED_BODY_BYTES = 512;

/// `body` made fit to stand in a log line or an exception message: escaped and cut as every piece of outside
/// text in a log line is (lang::log::outside(), with LOGGED_BODY_BYTES as its bound), so that quotes,
/// backslashes, control characters, line breaks and bytes that are not UTF-8 show as escapes, and a longer
/// body ends in "... (N bytes)" with its whole length.
///
/// ```
/// throw nimbl::CloudServiceException(net::loggedBody(response.body), response.status);
/// ```
std::string loggedBody(const std::string& body);

} // namespace net
