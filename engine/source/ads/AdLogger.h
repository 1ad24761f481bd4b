#pragma once

namespace ads {

/// The bridge's own log lines, written (tag "Ads") only while ads::setSdkLoggingEnabled has them on.
class AdLogger {
public:
    static void setEnabled(bool enabled);
    static bool isEnabled();
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace ads
