#pragma once

#include <lang/Object.h>
#include <string>

/// What the application knows of one race track, found by the track id the game server uses.
class TrackDescription : public lang::Object {
public:
    std::string garageSprite;      ///< the track in the garage
    std::string raceSprite;        ///< the track picture of the vote and race bars
    std::string resultsLogoSprite; ///< the track logo of the results bar and the results screen
};
