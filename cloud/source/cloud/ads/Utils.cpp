/*
 * Converts and checks values that reach the ad code as text, JSON or doubles. The functions keep
 * no state and answer unusable input with a fallback, such as 0, an empty string or a bound, or
 * with a reason in words. webOrigin builds on isWebUrl, which looks at the scheme alone.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cloud/ads/Utils.h>
#include <cmath>
#include <cstdlib>
#include <pf/DeviceInfo.h>
#include <strings.h>
#include <util/JSON.h>
#include <util/JSONNumbers.h>

namespace nimbl::ads::utils {

float getDisplayScale() {
    // The scale is proportional to the density: 320 PPI gives 2.
    return static_cast<float>(pf::DeviceInfo().getPPI()) * 0.00625f;
}

int stringToInt(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // Nothing may follow the number, though strtol skips leading blanks: "12" gives 12, while
    // "12px" and an empty text give 0.
    if (end == begin || *end != '\0')
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// An empty result means the value is accepted; otherwise it is the reason for the refusal.
std::string wholeNumberRefusal(const util::JSON& value, std::int64_t min, std::int64_t max) {
    if (value.isNumber()) {
        try {
            util::readInteger(value, min, max, "");
            return std::string();
        } catch (const util::BadMember& e) {
            return e.getCause();
        }
    }
    if (!value.isString())
        return "is missing or not a number";
    const std::string& text = value.getString();
    const char* const end = text.data() + text.size();
    const char* digits = text.data() + (!text.empty() && text.front() == '-' ? 1 : 0);
    std::int64_t number = 0;
    // from_chars takes the sign but no "+" and no blanks; the digits must be all there is.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (digits == end || !std::isdigit(static_cast<unsigned char>(*digits)) || stop != end)
        return "is missing or not a number";
    // A number too large for 64 bits still has all its digits consumed, so it gets this far and
    // counts as out of range.
    if (error != std::errc() || number < min || number > max)
        return "is out of range";
    return std::string();
}

int clampedRound(double value, int low, int high) {
    const double rounded = std::floor(value + 0.5);
    // Negated so that NaN gives low. Both bounds are tested before the cast, which is undefined
    // outside the range of int. Halves go up: 2.5 gives 3, -2.5 gives -2.
    if (!(rounded >= low))
        return low;
    return rounded > high ? high : static_cast<int>(rounded);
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

std::string property(const std::map<std::string, std::string>& properties, const std::string& key) {
    const auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

std::string webOrigin(const std::string& url) {
    if (!isWebUrl(url))
        return std::string();
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::size_t authorityStart = scheme.size() + 3;
    // The substr below relies on this: it would throw if the URL ended before authorityStart.
    if (url.compare(scheme.size(), 3, "://") != 0)
        return std::string();
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::size_t colon = authority.rfind(':');
    // In a bracketed IPv6 host without a port, the last colon lies before the closing bracket and
    // separates no port.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        // Default ports go, so that equal origins compare equal: under https, Host:443 becomes
        // host, but Host:8443 becomes host:8443.
        if (port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
            authority.erase(colon);
    }
    if (authority.empty())
        return std::string();
    return scheme + "://" + authority;
}

} // namespace nimbl::ads::utils
