#pragma once

#include <cstdint>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <util/JSONSchema.h>

/// @name The game server's documents
/// The declared schema of each document the game server sends the application: the state document, the
/// race-event reply, the claim reply and the kart identification's
/// reply. Each states every member the application reads: its type, whether it must be there, and the range
/// of a number (StateDocumentBounds.h), chosen so that what is later added to it or subtracted from it stays
/// within 32 bits. A document is read only after it passed its schema; the first member refused throws
/// util::BadMember naming it by its path ("previousRaceResult.ranking[2].points"), and the document is
/// refused whole. The local game server links them too, so that it never serves a document that the
/// application refuses. Any thread.
///
/// A member whose absence has a meaning is optional, and one whose null means the same is declared so: no
/// "upcomingRace" is no race, no "previousRaceResult" no result yet, no "currentIncident" no race event open.
/// A member without which a request or a result would be plainly wrong is required: a race's "raceId" and
/// "secondsToRaceEnd"; a result's "raceId", "previousLevel", "previousScore" and "ranking"; each ranking
/// row's "kart", "pos", "points" and "selected".
///
/// ```
/// try {
///     stateDocumentSchema(monotonicSeconds(), wallClockSeconds()).check(document);
/// } catch (const util::BadMember& e) {
///     // e.what() is ""upcomingRace.raceId" is missing"
/// }
/// ```
/// @{

/// The state document, the answer of "/getstate/", whose seconds ahead count from the monotonic second
/// `now` (the race and its race events) and the wall-clock second `wallNow` (the launch). The state that a
/// vote reply ("/selectcontestants") was merged into follows it too: the reply is read only so.
util::Schema stateDocumentSchema(std::int32_t now, std::int32_t wallNow);

/// The race-event reply, the answer of "/startnextincident": null, or an object whose optional
/// "upcomingRace" holds the race events "raceIncidents" (null or absent: none), against the monotonic
/// second `now`.
util::Schema raceEventReplySchema(std::int32_t now);

/// The reply to a race-event claim, "/handleincident", taken or refused: the optional strings
/// "incidentId" (the event claimed), "qrCode" (the code scanned) and "glimmetType" (the kart it names).
const util::Schema& claimReplySchema();

/// The kart identification's answer, "/scanglimmet" with status 200: the strings "glimmetType" and
/// "qrCode".
const util::Schema& kartIdentifiedSchema();

/// The body of a refused kart identification: the optional string "qrCode", the code that was asked for.
const util::Schema& kartRefusedSchema();

/// The "ranking" array of a race result: each row with its kart, position, points, choice and optional
/// race-event bonuses, and all the points and bonuses of the ranking adding up to statebounds::MAX_POINTS
/// at most, since the results count them into one total.
const util::Schema& rankingSchema();

/// @}
