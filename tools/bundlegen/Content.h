#pragma once

#include "SoundSynth.h"

#include <string>
#include <vector>

namespace bundlegen {

/// One kart of the game's content, with the names its art and sounds go by in the bundle.
struct KartContent {
    std::string id;               ///< the game server's kart id: row number, a dot and a name
    std::string colourCode;       ///< upper-case asset code inside sprite and file names
    std::string modelCode;        ///< upper-case model code, also the racer-name code of the results
    int spriteNumber;             ///< the number in the kart sprite's name
    std::string voiceCharacter;   ///< the character word of its four voice lines
    std::string abilityCharacter; ///< the character word of its ability sound
    unsigned colour;              ///< 0xRRGGBB of its placeholder art
    std::string row;              ///< the main screen's draw layer it stands on

    /// "KART_" + number + "_" + colour code: the main-screen base name of its picture.
    std::string kartSprite() const;
    /// "data/animations/pc/<code>_ANIM.anim.json".
    std::string animationFile() const;
    /// "data/sheets/pc/KART_<code>_1.sheet.json".
    std::string sheetFile() const;
};

/// One track: the words in its sprite names.
struct TrackContent {
    std::string id;
    std::string word;        ///< the garage and race sprites' word
    std::string resultsWord; ///< the results logo's word
    unsigned colour;
};

/// One race-event type: its server name and the code of its logo sprite.
struct RaceEventContent {
    std::string type;
    std::string code; ///< "EVENT_LOGO_" + code
    unsigned colour;
    std::string word; ///< the short word its discs show, large enough to read
};

/// The game content the bundle is made for: the 13 karts, 4 tracks, 5 race-event types, the twelve
/// characters and the 98 sound clips, in the orders the application registers them.
class Content {
public:
    static const std::vector<KartContent>& karts();
    static const std::vector<TrackContent>& tracks();
    static const std::vector<RaceEventContent>& raceEvents();
    /// The twelve character words, in byte order.
    static const std::vector<std::string>& characters();
    /// The 98 clips in registration order, each with the kind of sound it is made as.
    static const std::vector<ClipRecipe>& sounds();
    /// The 19 sheets the splash screen loads, in its order ("data/sheets/pc/<name>.sheet.json").
    static const std::vector<std::string>& splashSheets();
    /// The bitmap font names that layouts use.
    static const std::vector<std::string>& bitmapFonts();
};

} // namespace bundlegen
