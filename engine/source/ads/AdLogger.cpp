/*
 * Formats printf-style lines and hands them to lang::log under the tag "Ads", as long as one
 * process-wide atomic switch, off at start, is on.
 */
#include "ads/AdLogger.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <lang/Log.h>
#include <vector>

namespace ads {

namespace {

std::atomic<bool> s_enabled{false};

} // namespace

void AdLogger::setEnabled(bool enabled) {
    s_enabled.store(enabled);
}

bool AdLogger::isEnabled() {
    return s_enabled.load();
}

void AdLogger::log(const char* format, ...) {
    if (!isEnabled()) {
        return;
    }
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it works on a copy and leaves `args`
    // fresh for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
        // The measured length leaves out the terminating null: "abc" measures 3 and needs 4 bytes.
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        lang::log::log("Ads", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s", text.data());
    }
    va_end(args);
}

void AdLogger::logNetworkCall(const char* function, const void* manager,
                              const std::optional<std::string>& network) {
    log("%s: manager=%p network=%s", function, manager, networkText(network));
}

const char* AdLogger::networkText(const std::optional<std::string>& network) {
    return network ? network->c_str() : "(null)";
}

} // namespace ads
