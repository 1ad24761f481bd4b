/*
 * Reduces clock readings to 32-bit counts of seconds, formats countdowns and prepares documents
 * for the log. The monotonic helpers are plain arithmetic on milliseconds; the wall clock alone
 * keeps state, two origins fixed at its first reading with the process clock stopped. For the log,
 * a document is copied, masked as a tree and only then written as text, so the caller's document
 * keeps its values.
 */
#include "core/Util.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <lang/System.h>
#include <lang/log/OutsideText.h>

namespace {

/// Members of the game server's documents that never reach a log.
bool isPrivateMember(const std::string& key) {
    return key == "voucherCode" || key == "deviceId";
}

// Recurses through arrays and objects; a private member's value is replaced whole, whatever its
// type, and not descended into.
void maskMembers(util::JSON& value) {
    if (value.isArray()) {
        for (util::JSON& element : value.getArray()) {
            maskMembers(element);
        }
    } else if (value.isObject()) {
        for (auto member : value.getObject()) {
            if (isPrivateMember(std::string(member.first))) {
                member.second = "(hidden)";
            } else {
                maskMembers(member.second);
            }
        }
    }
}

} // namespace

std::int32_t monotonicSeconds() {
    return secondOf(lang::System::currentTimeMillis());
}

std::int32_t secondOf(std::uint64_t millis) {
    return static_cast<std::int32_t>(millis / 1000);
}

std::int32_t secondAtOrAfter(std::uint64_t millis) {
    // Adding 999 before the division rounds up: 5000 gives 5, while 5001 gives 6.
    return static_cast<std::int32_t>((millis + 999) / 1000);
}

std::int32_t wallClockSeconds() {
    std::int64_t seconds = std::time(nullptr);
    if (lang::System::clockStopped()) {
        // A run whose clock follows its frames: from its first reading the wall clock moves with the process
        // clock, so that a countdown shows the same second at the same frame in every run.
        static const std::int64_t wallOrigin = seconds;
        static const std::int64_t clockOrigin = static_cast<std::int64_t>(lang::System::currentTimeMillis());
        seconds =
            wallOrigin + (static_cast<std::int64_t>(lang::System::currentTimeMillis()) - clockOrigin) / 1000;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

std::int32_t addSeconds(std::int32_t base, std::int64_t seconds) {
    // Unsigned sums wrap modulo 2^32, so a negative count still subtracts: 10 and -3 become 10 +
    // 4294967293, which wraps to 7.
    const std::uint32_t sum = static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(seconds);
    return static_cast<std::int32_t>(sum);
}

std::string formatTimeStringForChronometer(std::int32_t seconds) {
    const std::int32_t hours = seconds / 3600;
    const std::int32_t minutes = seconds % 3600 / 60;
    // For 3661 the hours are 1, the minutes 61 / 60 = 1 and the seconds 61 % 60 = 1, shown as
    // "01:01:01".
    const std::int32_t secs = seconds % 3600 % 60;
    char text[48];
    std::snprintf(text, sizeof text, "%s%" PRId32 ":%s%" PRId32 ":%s%" PRId32, hours < 10 ? "0" : "", hours,
                  minutes < 10 ? "0" : "", minutes, secs < 10 ? "0" : "", secs);
    return text;
}

util::JSON maskedForLog(const util::JSON& document) {
    util::JSON copy = document;
    maskMembers(copy);
    return copy;
}

std::string documentForLog(const util::JSON& document) {
    return lang::log::outside(maskedForLog(document).toString(false));
}
