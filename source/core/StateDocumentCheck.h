#pragma once

#include <cstdint>
#include <util/JSON.h>
#include <util/JSONNumbers.h>

/// @name Range checks of the game server's documents
/// Every number the application reads from a state document, a race-event reply or a merged vote reply must
/// fit the type it is read into and what is then done with it: seconds added to the current second stay
/// within 32 bits, "score" − "previousScore" too, the floor of "level" fits an `int` (also once it is a
/// float), points and bonuses are not negative. A member that is absent or not a number is not checked
/// here: the readers treat it as before. The first member out of range throws util::BadNumber naming it, so
/// that the document is refused whole. Any thread.
/// @{

/// Checks the members of a state document (its "upcomingRace", with its race events, and its
/// "previousRaceResult" included) against the monotonic second `now` and the wall-clock second `wallNow`.
/// @throws util::BadNumber for the first member out of range.
void checkStateNumbers(const util::JSON& document, std::int32_t now, std::int32_t wallNow);

/// Checks the race events "raceIncidents" (its "secondsToNextIncident" and "currentIncident").
/// @throws util::BadNumber for the first member out of range.
void checkRaceIncidentNumbers(const util::JSON& incidents, std::int32_t now);

/// The largest "level" whose floor still fits an `int` once it is a float.
constexpr double MAX_LEVEL = 2147483520.0;

/// @}
