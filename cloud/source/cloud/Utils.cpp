#include <array>
#include <cloud/Utils.h>
#include <ctime>

namespace nimbl {

namespace {

constexpr char UNRESERVED[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~";

/// For each byte, 0 when it stays as it is, else 1. Built at compile time, so that it is complete before any
/// code runs, static initialisers of other files included.
constexpr std::array<unsigned char, 256> ESCAPED_BYTES = [] {
    std::array<unsigned char, 256> escaped{};
    for (unsigned char& byte : escaped)
        byte = 1;
    for (const char* c = UNRESERVED; *c != '\0'; ++c)
        escaped[static_cast<unsigned char>(*c)] = 0;
    return escaped;
}();

} // namespace

const std::string Utils::RFC_unreserved_chars = UNRESERVED;

std::string Utils::uint64_to_string(unsigned long long value) {
    return std::to_string(value);
}

std::string Utils::boolean_to_string(bool value) {
    return value ? "true" : "false";
}

std::string Utils::URLEncode(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Sized for the worst case and cut back at the end: one pass, no growth.
    std::string encoded(text.size() * 3, '\0');
    char* out = encoded.data();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (ESCAPED_BYTES[byte] == 0) {
            *out++ = c;
        } else {
            out[0] = '%';
            out[1] = HEX[byte >> 4];
            out[2] = HEX[byte & 0x0F];
            out += 3;
        }
    }
    encoded.resize(static_cast<std::size_t>(out - encoded.data()));
    return encoded;
}

std::string Utils::urlEncodePairs(std::string accumulated, const std::pair<std::string, std::string>& pair) {
    if (!accumulated.empty())
        accumulated += '&';
    accumulated += URLEncode(pair.first);
    accumulated += '=';
    accumulated += URLEncode(pair.second);
    return accumulated;
}

std::string Utils::getOffsetFromUTC() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    long offset = local.tm_gmtoff;
    if (local.tm_isdst > 0)
        offset -= 3600;
    return std::to_string(offset);
}

} // namespace nimbl
