#pragma once

#include <cstdint>
#include <lang/Object.h>
#include <string>
#include <utility>
#include <vector>

/// One row of the last race's ranking, as the state document's "previousRaceResult"/"ranking" lists it.
class RaceResultData : public lang::Object {
public:
    /// The kart's finishing position ("pos").
    std::int32_t position = 0;
    /// The kart id.
    std::string kart;
    /// The points the kart scored.
    std::int32_t points = 0;
    /// Whether the kart was one of the player's voted karts.
    bool selected = false;
    /// The race-event bonuses the kart earned: (race-event type name, bonus), in the server's order.
    std::vector<std::pair<std::string, std::int32_t>> incidentBonuses;
};
