#pragma once

#include "net/linux/CurlLibrary.h"

#include <string>
#include <vector>

namespace net::detail {

/// The process-wide cookie store: a libcurl share handle that every exchange joins, so that cookies one
/// exchange receives go out with the next, on any thread. Made on first use, and kept for the rest of the
/// process.
/// @return null when libcurl cannot make it.
CURLSH* sharedCookieStore(const CurlLibrary& curl);

/// The cookie lines of net::HttpResponse for `url`, from the store that the finished transfer `easy`
/// joined: every unexpired cookie whose domain, path and secure flag match the URL.
std::vector<std::string> cookieLinesFor(const CurlLibrary& curl, CURL* easy, const std::string& url);

} // namespace net::detail
