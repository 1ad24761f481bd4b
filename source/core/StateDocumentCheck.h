#pragma once

#include <cstdint>
#include <util/JSON.h>
#include <util/JSONNumbers.h>

/// @name Checks of the game server's documents
/// Every member the application reads from a state document, a race-event reply or a merged vote reply is
/// checked when the document arrives, before anything is taken from it: its JSON type, and for a number
/// that it is whole where an integer belongs, not negative where it is a duration, count, id or points, and
/// inside its range (StateDocumentBounds.h), so that what is later added to it or subtracted from it stays
/// within 32 bits. A member that is absent, or null, is not checked here: the readers treat it as before,
/// and the state reply's handler asks for the members a full document must have. The first member refused
/// throws util::BadMember naming it, so that the document is refused whole. Any thread.
///
/// ```
/// try {
///     checkStateNumbers(document, monotonicSeconds(), wallClockSeconds());
/// } catch (const util::BadMember& e) {
///     // e.what() is ""secondsToRaceEnd" is not a whole number"
/// }
/// ```
/// @{

/// Checks the members of a state document: the player's, its "upcomingRace" with its race events, and its
/// "previousRaceResult" with the ranking, against the monotonic second `now` and the wall-clock second
/// `wallNow`.
/// @throws util::BadMember for the first member refused.
void checkStateNumbers(const util::JSON& document, std::int32_t now, std::int32_t wallNow);

/// Checks the race events "raceIncidents" (null or an object with "secondsToNextIncident" and
/// "currentIncident", whose members are all there) against the monotonic second `now`.
/// @throws util::BadMember for the first member refused.
void checkRaceIncidentNumbers(const util::JSON& incidents, std::int32_t now);

/// Checks the "ranking" array of a race result: each row an object, its position, points and race-event
/// bonuses whole and not negative, and all the points and bonuses of the ranking adding up to
/// statebounds::MAX_POINTS at most.
/// @throws util::BadMember for the first member refused.
void checkRankingNumbers(const util::JSON& ranking);

/// @}
