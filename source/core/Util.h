#pragma once

#include <cstdint>
#include <string>
#include <util/JSON.h>

/// @name Time bases and texts of the application core
/// Due times (the next state request, the next race event, the race end and a race event's end) are
/// monotonic seconds, which no change of the wall clock moves; only the launch time is wall-clock seconds.
/// A time of 0 or below means "not scheduled". Any thread.
/// @{

/// The monotonic clock in whole seconds (lang::System::currentTimeMillis() / 1000), cut to 32 bits.
std::int32_t monotonicSeconds();

/// The monotonic second of the clock's millisecond `millis` (as monotonicSeconds() reads it): the times
/// the screens show (a race's end, a race event's end) count from the second a reply arrived in.
std::int32_t secondOf(std::uint64_t millis);

/// The first whole monotonic second at or after the clock's millisecond `millis`: the times at which a
/// request is due (the next state request, the next race event, the vote's close) count from the second
/// a reply arrived in rounded up, so that none falls before the moment the server named.
std::int32_t secondAtOrAfter(std::uint64_t millis);

/// Seconds since 1970 (`time()`), cut to 32 bits. While the process clock is stopped (lang::System), it moves
/// with that clock from the first reading made then.
std::int32_t wallClockSeconds();

/// `base` + `seconds`, where `seconds` comes from the server as a 64-bit count: both are cut to 32 bits and
/// added with wrap-around, never with undefined overflow.
std::int32_t addSeconds(std::int32_t base, std::int64_t seconds);

/// A countdown as hours, minutes and seconds, each of at least two digits: 0 gives "00:00:00", 86399
/// "23:59:59", 86400 "24:00:00" (never a day count) and 360000 "100:00:00". A negative count keeps its
/// signs as integer division and remainder give them.
std::string formatTimeStringForChronometer(std::int32_t seconds);

/// A copy of `document` for the log: every member "voucherCode" or "deviceId", at any depth, reads
/// "(hidden)", since neither may reach a log.
util::JSON maskedForLog(const util::JSON& document);

/// `document` as a log line shows it: masked (maskedForLog()), written compact, then escaped and cut to its
/// bound by lang::log::outside(), since every document the game server sends is outside text. One line.
std::string documentForLog(const util::JSON& document);

/// @}
