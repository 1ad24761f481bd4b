#pragma once

#include <string>
#include <utility>

namespace nimbl {

/// Text helpers of the cloud requests. All are static and safe on any thread.
class Utils {
public:
    /// The 66 characters that percent-encoding leaves alone (RFC 3986's unreserved set).
    static const std::string RFC_unreserved_chars;

    /// The decimal digits of `value`: no sign, no leading zeros.
    static std::string uint64_to_string(unsigned long long value);

    /// "true" or "false".
    static std::string boolean_to_string(bool value);

    /// Every byte of `text` outside RFC_unreserved_chars as "%" and two upper-case hexadecimal digits, the
    /// others unchanged: "a b&c" gives "a%20b%26c" (a space is never "+").
    static std::string URLEncode(const std::string& text);

    /// `accumulated`, then "&" when it is not empty, then the encoded key, "=" and the encoded value.
    static std::string urlEncodePairs(std::string accumulated,
                                      const std::pair<std::string, std::string>& pair);

    /// The local time zone's standard offset from UTC in seconds as signed decimal text ("3600", "-18000"):
    /// the current offset, less an hour while daylight-saving time is in force.
    static std::string getOffsetFromUTC();
};

} // namespace nimbl
