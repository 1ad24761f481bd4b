#pragma once

#include <map>
#include <string>

/// Small helpers shared by the ads client. Each is safe on any thread.
namespace nimbl::ads::utils {

/// The screen's pixels per point: pf::DeviceInfo::getPPI() divided by 160 (2 on a screen of 320 ppi).
float getDisplayScale();

/// `text` read as a base-10 integer as strtol reads it (leading blanks and a sign accepted), clamped to
/// the int range; 0 when the text holds no number or anything follows the number ("12px", "", "-").
int stringToInt(const std::string& text);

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
