#pragma once

namespace ecs {
class Entity;
}

/// Shows the current race's track on the "trackIcon" of a bar of the main screen: its race picture from the
/// track table. A track the table lacks ("UNKNOWN_TRACK" before any race) leaves the frame's own picture,
/// with a WARNING under the tag "MainState". Nothing when the bar has no "trackIcon" sprite.
void showCurrentTrack(ecs::Entity* bar);
