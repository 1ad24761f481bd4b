#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace util {
class JSON;
}

/// Small helpers shared by the ads client. Each is safe on any thread.
namespace nimbl::ads::utils {

/// The screen's pixels per point: pf::DeviceInfo::getPPI() divided by 160 (2 on a screen of 320 ppi).
float getDisplayScale();

/// `text` read as a base-10 integer as strtol reads it (leading blanks and a sign accepted), clamped to
/// the int range; 0 when the text holds no number or anything follows the number ("12px", "", "-").
int stringToInt(const std::string& text);

/// Why `value`, a number of an ad reply, is not a whole number in [min, max] as the ads service writes its
/// numbers: a JSON number without a fraction, or a string of decimal digits with an optional leading "-" and
/// nothing else ("300", "-7"). The cause is "is missing or not a number" (another type or another text:
/// "12px", " 5", "", "2.5", true), "is not a whole number" (2.5) or "is out of range"; empty when `value` is
/// such a number. The rule of the numbers of an ad reply's schema (nimbl::ads::Ad::readReply()).
std::string wholeNumberRefusal(const util::JSON& value, std::int64_t min, std::int64_t max);

/// floor(value + 0.5), the whole number nearest to `value`, held to [low, high]; `low` for NaN. For sizes
/// and times that come from a video or a reply, which an int cannot always take.
int clampedRound(double value, int low, int high);

/// Whether `url` is an http or https URL: its scheme, the text before the first ":", is "http" or "https"
/// in any case.
bool isWebUrl(const std::string& url);

/// Whether the first bytes of `text` are `prefix` (case matters); an empty prefix always matches.
bool startsWith(const std::string& text, const std::string& prefix);

/// The value of `key` among an ad's reply properties, or an empty text when it is absent.
std::string property(const std::map<std::string, std::string>& properties, const std::string& key);

/// The origin of an http or https URL as a page sees it (`location.origin`): the scheme and host in lower
/// case and the port unless it is the scheme's default, "https://ads.example" for
/// "HTTPS://Ads.Example:443/a?b". Empty for any other URL, and for one without a host.
std::string webOrigin(const std::string& url);

} // namespace nimbl::ads::utils
