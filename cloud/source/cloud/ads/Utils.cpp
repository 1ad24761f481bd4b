#include <cerrno>
#include <climits>
#include <cloud/ads/Utils.h>
#include <cstdlib>
#include <pf/DeviceInfo.h>
#include <strings.h>

namespace nimbl::ads::utils {

float getDisplayScale() {
    return static_cast<float>(pf::DeviceInfo().getPPI()) * 0.00625f;
}

int stringToInt(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0')
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool isWebUrl(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = url.substr(0, colon);
    return ::strcasecmp(scheme.c_str(), "http") == 0 || ::strcasecmp(scheme.c_str(), "https") == 0;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace nimbl::ads::utils
