#pragma once

#include <cstdint>
#include <string>

/// The race event open now, as the game server described it in the state document's
/// "upcomingRace"/"raceIncidents"/"currentIncident". The application holds it by std::shared_ptr and
/// replaces it whole; a screen that keeps the pointer keeps the record it saw.
struct RaceIncident {
    /// When the event closes, in monotonic seconds (monotonicSeconds()); it may lie in the past.
    std::int32_t endTime = 0;
    /// The bonus points that claiming it brings.
    std::int32_t points = 0;
    /// Whether it is claimed by scanning the named kart ("resolution" "SCAN"), else by tapping.
    bool scanResolution = false;
    /// The id of the kart it names.
    std::string kart;
    /// The server's id of the event, sent back when it is claimed.
    std::string incidentId;
    /// Its race-event type name ("DRIFTING", "BIG_AIR", …), a key of the race-event type table.
    std::string incidentType;
};
