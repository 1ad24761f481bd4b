/*
 * Looks up a service's address and strips a trailing version segment from it, so that a caller can
 * append another version.
 */
#include <cctype>
#include <cloud/Identity.h>
#include <cloud/core/ServiceUrl.h>
#include <vector>

namespace nimbl {

std::string getServiceUrl(const Identity& identity, const std::string& serviceName) {
    return identity.getServiceConfiguration(serviceName).getUrl();
}

std::string removeVersionInfoFromUrl(const std::string& url) {
    std::vector<std::string::size_type> slashes;
    for (std::string::size_type at = url.find('/', 1); at != std::string::npos; at = url.find('/', at + 1))
        slashes.push_back(at);
    if (slashes.size() < 3)
        return url;
    // The version must stand between the last two slashes: "/svc/1.0/" at the end is cut to
    // "/svc/", while "/svc/1.0" without the closing slash is returned unchanged.
    const std::string::size_type secondToLast = slashes[slashes.size() - 2];
    // There is always a character after it: the last "/" at least.
    if (std::isdigit(static_cast<unsigned char>(url[secondToLast + 1])))
        return url.substr(0, secondToLast + 1);
    return url;
}

} // namespace nimbl
