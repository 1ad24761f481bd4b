#pragma once

#include "core/LevelNumber.h"

#include <cstdint>
#include <limits>

/// The ranges of the numbers in the game server's documents. The application's schemas of the documents
/// refuse a number outside them (StateDocumentCheck.h), and the local game server refuses a scenario that
/// would serve one, so that both read every bound from here: the scenario's timeline, too, spans
/// MAX_SECONDS_AHEAD either side of its start. Each range is chosen so that every later sum or
/// difference of its numbers stays within 32 bits.
namespace statebounds {

constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

/// The most seconds a document names ahead of the moment it arrives (a little over four years): a launch
/// time, a race end, the next race event. Added to the wall clock until 2033, or to the monotonic clock,
/// the time stays within 32 bits. A race event's end may lie as far behind (it is then over).
constexpr std::int64_t MAX_SECONDS_AHEAD = std::int64_t{1} << 27;

/// Scores, the player's now and before the last race: any two differ by a value within 32 bits, which the
/// results and the main screen's counters take as the change.
constexpr std::int64_t MIN_SCORE = -(std::int64_t{1} << 30);
constexpr std::int64_t MAX_SCORE = (std::int64_t{1} << 30) - 1;

/// Points of a race event, of a kart in the ranking and of a race-event bonus. Not negative; the points
/// and bonuses of one ranking add up to MAX_POINTS at most, since the results count them into one total.
constexpr std::int64_t MAX_POINTS = INT32_HIGH;

/// Race ids. Not negative: -1 stands for no race.
constexpr std::int64_t MAX_ID = INT32_HIGH;

/// Counts (races taken part in) and ranking positions. Not negative.
constexpr std::int64_t MAX_COUNT = INT32_HIGH;

/// Levels are the float levels whose whole part fits an int, levels::MIN_LEVEL to levels::MAX_LEVEL; a level
/// given as a whole number ("previousLevel") lies in the same range.
constexpr std::int64_t MIN_WHOLE_LEVEL = static_cast<std::int64_t>(levels::MIN_LEVEL);
constexpr std::int64_t MAX_WHOLE_LEVEL = static_cast<std::int64_t>(levels::MAX_LEVEL);

} // namespace statebounds
