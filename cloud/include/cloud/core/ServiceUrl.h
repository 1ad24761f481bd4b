#pragma once

#include <string>

namespace nimbl {

class Identity;

/// The base address of the service `serviceName` in the identity's service configuration.
/// @throws nimbl::CloudServiceException "Service <name> is not available with this identity".
std::string getServiceUrl(const Identity& identity, const std::string& serviceName);

/// `url` without its trailing version segment: when it has at least three "/" after its first character
/// and a decimal digit follows the second-to-last of them, the URL up to and including that "/"
/// ("https://h/ads/1.0/" gives "https://h/ads/"); otherwise `url` unchanged.
std::string removeVersionInfoFromUrl(const std::string& url);

} // namespace nimbl
