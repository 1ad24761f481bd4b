#pragma once

#include <optional>
#include <string>

namespace ads {

/// The bridge's own log lines, written (tag "Ads") only while ads::setSdkLoggingEnabled has them on.
class AdLogger {
public:
    static void setEnabled(bool enabled);
    static bool isEnabled();
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// Logs "<function>: manager=<manager> network=<network>", the network "(null)" when there is none.
    static void logNetworkCall(const char* function, const void* manager,
                               const std::optional<std::string>& network);
    /// The network's name for a log line, "(null)" when there is none.
    static const char* networkText(const std::optional<std::string>& network);
};

} // namespace ads
