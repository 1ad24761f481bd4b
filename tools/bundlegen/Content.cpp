/*
 * Holds the fixed tables that describe the game content, and composes asset names from their
 * fields. Each table is a function-local static, built on the first call and then handed out by
 * const reference, so callers share one copy that lives until the program ends. Most are plain
 * literals; sounds() instead generates its list from the character words and a few name patterns,
 * and the order in which it appends is the order callers see.
 */
#include "Content.h"

#include <algorithm>

namespace bundlegen {
namespace {

// Constructed during this file's static initialisation, so sounds() must not be called first from
// another file's static initialiser.
const std::string VOICE_PREFIX = "DSHM app_";

/// Characters whose voice lines the application registers first, ahead of the sorted run: one word that
/// sorts before "kart" and one after it, leaving six and four for the two voice groups of the run.
const char* const LEADING_VOICES[] = {"gale", "nova"};

} // namespace

// The first kart gives "KART_6_RED": the number is spriteNumber, which is independent of the row
// number at the start of the id.
std::string KartContent::kartSprite() const {
    return "KART_" + std::to_string(spriteNumber) + "_" + colourCode;
}

std::string KartContent::animationFile() const {
    return "data/animations/pc/" + colourCode + "_ANIM.anim.json";
}

// The 1 is a fixed part of the file name, not spriteNumber; the first kart gives
// "data/sheets/pc/KART_RED_1.sheet.json".
std::string KartContent::sheetFile() const {
    return "data/sheets/pc/KART_" + colourCode + "_1.sheet.json";
}

// Rows are filled by position, so their values must stay in the order of KartContent's fields.
// Voice and ability are separate columns because they can differ: kart 12 speaks as "tango" but
// uses the ability sound of "slate".
const std::vector<KartContent>& Content::karts() {
    // Two karts share the driver "amber"; two karts use another character's ability, so the rows name 11
    // of the 12 ability sounds ("tango" is left out).
    static const std::vector<KartContent> table = {
        {"1.AmberArrow", "RED", "ARROW", 6, "amber", "amber", 0xD83A34, "kartrow0"},
        {"2.BoltBuggy", "BLUE", "BUGGY", 4, "bolt", "bolt", 0x2F6FD8, "kartrow0"},
        {"3.CinderCruiser", "ORANGE", "CRUISER", 5, "cinder", "cinder", 0xEE8A2B, "kartrow0"},
        {"4.DashDragster", "YELLOW", "DRAGSTER", 7, "dash", "dash", 0xE8C42A, "kartrow0"},
        {"5.EmberExpress", "CRIMSON", "EXPRESS", 1, "ember", "ember", 0xA3182E, "kartrow0"},
        {"6.FlintFlyer", "GREY", "FLYER", 2, "flint", "flint", 0x7E848C, "kartrow0"},
        {"7.GaleGlider", "WHITE", "GLIDER", 10, "gale", "gale", 0xE8E8E8, "kartrow1"},
        {"8.MossMower", "GREEN", "MOWER", 13, "moss", "moss", 0x3BA84A, "kartrow1"},
        {"9.NovaNomad", "PURPLE", "NOMAD", 11, "nova", "nova", 0x8A4FC8, "kartrow2"},
        {"10.RustyRocket", "BROWN", "ROCKET", 8, "rusty", "rusty", 0x8B5A2B, "kartrow2"},
        {"11.SlateSlider", "SILVER", "SLIDER", 9, "slate", "slate", 0xA8B0B8, "kartrow3"},
        {"12.TangoTurbo", "PINK", "TURBO", 12, "tango", "slate", 0xE86FAE, "kartrow3"},
        {"13.AmberAnvil", "GOLD", "ANVIL", 3, "amber", "bolt", 0xC9A227, "kartrow4"},
    };
    return table;
}

// The results word has its own column because it cannot be derived from the others: HARBOUR
// appears there as PORT.
const std::vector<TrackContent>& Content::tracks() {
    static const std::vector<TrackContent> table = {
        {"CANYON", "CANYON", "CANYON", 0xC8743A},
        {"GLACIER", "GLACIER", "GLACIER", 0x8AD0E8},
        {"HARBOUR", "HARBOUR", "PORT", 0x3A78C8},
        {"JUNGLE", "JUNGLE", "JUNGLE", 0x3A9A4A},
    };
    return table;
}

// The code is stored rather than computed from the type, since dropping the underscore is not
// enough: LOOSE_TIRE becomes LOOSETYRE.
const std::vector<RaceEventContent>& Content::raceEvents() {
    static const std::vector<RaceEventContent> table = {
        {"DRIFTING", "DRIFTING", 0xE0603A, "DRIFT"}, {"BIG_AIR", "BIGAIR", 0x3AA0E0, "AIR"},
        {"TAKE_OVER", "TAKEOVER", 0xE0C03A, "PASS"}, {"LOOSE_TIRE", "LOOSETYRE", 0x5E5E66, "TYRE"},
        {"BOOST", "BOOST", 0xB03AE0, "BOOST"},
    };
    return table;
}

// sounds() walks this list without sorting it, so the byte order here is what keeps its generated
// run sorted. Each word adds one ability clip and four voice lines there, so a new character
// lengthens the sound list by five.
const std::vector<std::string>& Content::characters() {
    static const std::vector<std::string> words = {"amber", "bolt", "cinder", "dash",  "ember", "flint",
                                                   "gale",  "moss", "nova",   "rusty", "slate", "tango"};
    return words;
}

const std::vector<ClipRecipe>& Content::sounds() {
    // The lambda runs once, when the static is initialised. Its parts add up to 98 clips: 5
    // ambient and button, 8 leading voices, 12 abilities, 24 voices before "kart", 13 drifts, 8
    // rolling loops, 16 voices after "kart" and 12 effects.
    static const std::vector<ClipRecipe> table = [] {
        std::vector<ClipRecipe> clips;
        const auto voices = [&](const std::string& word) {
            // The zero in the suffix is literal, giving "_01" to "_04"; a count above 9 would need
            // real padding.
            for (int line = 1; line <= 4; ++line) {
                clips.push_back({VOICE_PREFIX + word + "_0" + std::to_string(line), SoundKind::Voice, false});
            }
        };
        const auto leading = [](const std::string& word) {
            // The array holds C strings, but comparing each with a std::string compares the
            // characters, not the pointers.
            return std::find(std::begin(LEADING_VOICES), std::end(LEADING_VOICES), word) !=
                   std::end(LEADING_VOICES);
        };
        for (const char* name :
             {"ambient_car_view", "ambient_main_view", "ambient_results_view", "ambient_win"}) {
            clips.push_back({name, SoundKind::Ambient, true});
        }
        clips.push_back({"fx_button", SoundKind::Button, false});
        for (const char* word : LEADING_VOICES) {
            voices(word);
        }
        // Covers every character, so "tango" gets an ability clip although no kart row names it.
        for (const std::string& word : characters()) {
            clips.push_back({VOICE_PREFIX + "ability_" + word, SoundKind::Ability, false});
        }
        for (const std::string& word : characters()) {
            // The voices are split around "kart" so that the kart_drift_ and kart_rolling_ names
            // land at their sorted place between "flint" and "moss". Leading voices are skipped
            // because they are already in the list and would otherwise appear twice.
            if (word < "kart" && !leading(word)) {
                voices(word);
            }
        }
        const std::pair<const char*, int> drifts[] = {{"metal", 4}, {"rubber", 5}, {"wood", 4}};
        for (const auto& [surface, count] : drifts) {
            for (int n = 1; n <= count; ++n) {
                clips.push_back({VOICE_PREFIX + "kart_drift_" + surface + "_0" + std::to_string(n),
                                 SoundKind::Drift, false});
            }
        }
        for (const char* surface : {"metal", "wood"}) {
            for (int n = 1; n <= 4; ++n) {
                clips.push_back({VOICE_PREFIX + "kart_rolling_" + surface + "_loop0" + std::to_string(n),
                                 SoundKind::Rolling, true});
            }
        }
        for (const std::string& word : characters()) {
            // Complements the earlier test: no character word equals "kart", so each word that is
            // not leading is taken by exactly one of the two loops.
            if (word > "kart" && !leading(word)) {
                voices(word);
            }
        }
        const std::pair<const char*, SoundKind> effects[] = {
            {"qyv_general_launch_fire", SoundKind::Whoosh},
            {"qyv_music_win_race", SoundKind::Jingle},
            {"qyv_ui_back", SoundKind::Button},
            {"qyv_ui_disappear", SoundKind::Whoosh},
            {"qyv_ui_dismiss", SoundKind::Button},
            {"qyv_ui_enter", SoundKind::Button},
            {"qyv_ui_forward", SoundKind::Button},
            {"qyv_ui_points_counter_loop", SoundKind::Ticker},
            {"qyv_ui_result_finish", SoundKind::Jingle},
            {"qyv_ui_tab_select", SoundKind::Button},
            {"qyv_ui_dazarizi_activate", SoundKind::Ability},
            {"qyv_ui_dazarizi_enter", SoundKind::Whoosh},
        };
        for (const auto& [name, kind] : effects) {
            // The last value follows from the kind, so among these effects only
            // "qyv_ui_points_counter_loop" gets true.
            clips.push_back({name, kind, kind == SoundKind::Ticker});
        }
        return clips;
    }();
    return table;
}

// The order carries meaning and is not alphabetical, so new names should not be sorted in.
const std::vector<std::string>& Content::splashSheets() {
    static const std::vector<std::string> names = {
        "ABOUT_SCREEN_1",     "BIG_FLAG_1",      "EVENT_POPUP_1",     "FADE_1",
        "GARAGE_SCREEN_1",    "GARAGE_SCREEN_2", "GARAGE_SCREEN_3",   "INFO_SCREEN_1",
        "KART_ICONS_1",       "MAIN_SCREEN_1",   "MAIN_SCREEN_2",     "MAIN_SCREEN_3",
        "PARTICLE_EFFECTS_1", "POPUPS_1",        "RESULTS_SCREEN_1",  "RESULTS_SCREEN_2",
        "KAVREL_SPLASH_1",    "SPLASH_SCREEN_1", "DAZARIZI_SCREEN_1",
    };
    return names;
}

const std::vector<std::string>& Content::bitmapFonts() {
    static const std::vector<std::string> names = {"FONT_SPACE_BASIC", "FONT_LABEL_SMALL", "FONT_LABEL",
                                                   "FONT_LABEL_BOLD",  "FONT_LABEL_BIG",   "FONT_TITLE"};
    return names;
}

} // namespace bundlegen
