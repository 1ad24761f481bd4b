#pragma once

#include <lang/Object.h>
#include <string>
#include <vector>

/// What the application knows of one kart, found by the kart id the game server uses.
///
/// Earlier tables named some fields differently: `track1` and `track2` are firstTrackId and secondTrackId,
/// `voiceSounds` is voiceClipNames, and `abilitySound`, `rollingSound` and `driftSound` are the three
/// ...ClipName fields.
class KartDescription : public lang::Object {
public:
    std::string kartName;      ///< display name of the kart
    std::string characterName; ///< display name of its driver
    std::string firstTrackId;  ///< a key of the track table
    std::string secondTrackId; ///< a key of the track table
    /// Four names of the driver's voice clips, 01 to 04.
    std::vector<std::string> voiceClipNames;
    std::string abilityClipName; ///< a sound clip
    std::string rollingClipName; ///< a looping sound clip
    std::string driftClipName;   ///< a sound clip
    std::string animationFile;   ///< the kart's animation JSON in the bundle, under "data/animations/pc/"
    std::string sheetFile;       ///< the kart's sprite sheet JSON in the bundle, under "data/sheets/pc/"
    std::string colourCode;      ///< upper-case code from which the kart's art names are formed
    std::string iconSprite;      ///< the kart's scanned icon sprite
    std::string modelCode;       ///< upper-case name of the kart model
    std::string kartSprite;      ///< the kart's sprite
};
