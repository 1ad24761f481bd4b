#pragma once

#include <lang/Object.h>
#include <string>

/// What the application shows for one type of race event ("BOOST"...), found by the type the game server
/// names in "incidentType".
class IncidentDescription : public lang::Object {
public:
    std::string title;       ///< title of the race-event popup
    std::string successText; ///< shown once the event was claimed
    std::string logoSprite;  ///< the event's logo
};
