#pragma once

#include <map>
#include <string>

/// Process-wide functions of the ads bridge.
namespace ads {

/// The targeting text for `params`: "key=value" entries in key order, separated by ",". A value that reads
/// whole as a number (the C library's string-to-double conversion, leading blanks allowed) is written bare;
/// any other is put in single quotes, with "\" and "'" inside escaped by a "\", so that it cannot leave its
/// quotes. An empty map gives an empty text.
///
/// {{"age", "30"}, {"gender", "m"}} gives "age=30,gender='m'".
std::string formatTargetingParams(const std::map<std::string, std::string>& params);

/// Switches the mediation package's logging (its most verbose level, or quiet) and the bridge's own log
/// lines; switching it on logs the package's version.
void setSdkLoggingEnabled(bool enabled);

/// Whether the bridge's log lines are on; off at first.
bool isSdkLoggingEnabled();

} // namespace ads
