/*
 * Defines the id strings and expands three compact local tables into the description objects held
 * in m_karts, m_tracks and m_incidents, each stored under its whole id string. A row carries a few
 * short words, and fillContentTables sets them into fixed patterns to form clip, sprite and file
 * names, so changing one word can rename several assets at once. Names are only put together here;
 * no asset is loaded. The rows point at the id constants, so the function must not run from
 * another file's global initializer, which may come before these strings are constructed.
 */
#include "core/GameApp.h"

// The game's karts, tracks and race-event types. The ids are those the game server sends; the names of
// clips, sprites and files are those of the bundle.

// Kart ids: the row number, a dot and a name.
const std::string GameApp::KART_1_AMBER_ARROW = "1.AmberArrow";
const std::string GameApp::KART_2_BOLT_BUGGY = "2.BoltBuggy";
const std::string GameApp::KART_3_CINDER_CRUISER = "3.CinderCruiser";
const std::string GameApp::KART_4_DASH_DRAGSTER = "4.DashDragster";
const std::string GameApp::KART_5_EMBER_EXPRESS = "5.EmberExpress";
const std::string GameApp::KART_6_FLINT_FLYER = "6.FlintFlyer";
const std::string GameApp::KART_7_GALE_GLIDER = "7.GaleGlider";
const std::string GameApp::KART_8_MOSS_MOWER = "8.MossMower";
const std::string GameApp::KART_9_NOVA_NOMAD = "9.NovaNomad";
const std::string GameApp::KART_10_RUSTY_ROCKET = "10.RustyRocket";
const std::string GameApp::KART_11_SLATE_SLIDER = "11.SlateSlider";
const std::string GameApp::KART_12_TANGO_TURBO = "12.TangoTurbo";
const std::string GameApp::KART_13_AMBER_ANVIL = "13.AmberAnvil";

const std::string GameApp::TRACK_CANYON = "CANYON";
const std::string GameApp::TRACK_GLACIER = "GLACIER";
const std::string GameApp::TRACK_HARBOUR = "HARBOUR";
const std::string GameApp::TRACK_JUNGLE = "JUNGLE";

const std::string GameApp::INCIDENT_DRIFTING = "DRIFTING";
const std::string GameApp::INCIDENT_BIG_AIR = "BIG_AIR";
const std::string GameApp::INCIDENT_TAKE_OVER = "TAKE_OVER";
const std::string GameApp::INCIDENT_LOOSE_TIRE = "LOOSE_TIRE";
const std::string GameApp::INCIDENT_BOOST = "BOOST";

namespace {

/// One kart row: what differs from kart to kart.
struct KartRow {
    const std::string* id;
    const char* kartName;
    const char* characterName;
    const char* voiceWord;   ///< the character whose voice clips the kart plays
    const char* abilityWord; ///< the character whose ability clip it plays
    // Goes into the animation, sheet, icon and kart sprite names, so two rows with the same code
    // would share their art.
    const char* colourCode;
    const char* modelCode;
    // Independent of the number in the kart's id: kart 1 has sprite number 6.
    int spriteNumber;
};

/// The clips every kart shares.
constexpr const char* ROLLING_CLIP = "DSHM app_kart_rolling_wood_loop04";
constexpr const char* DRIFT_CLIP = "DSHM app_kart_drift_rubber_05";

} // namespace

void GameApp::fillContentTables() {
    // Two karts share a driver, and two drivers lend their ability to another kart.
    const KartRow karts[] = {
        {&KART_1_AMBER_ARROW, "Amber Arrow", "Amber", "amber", "amber", "RED", "ARROW", 6},
        {&KART_2_BOLT_BUGGY, "Bolt Buggy", "Bolt", "bolt", "bolt", "BLUE", "BUGGY", 4},
        {&KART_3_CINDER_CRUISER, "Cinder Cruiser", "Cinder", "cinder", "cinder", "ORANGE", "CRUISER", 5},
        {&KART_4_DASH_DRAGSTER, "Dash Dragster", "Dash", "dash", "dash", "YELLOW", "DRAGSTER", 7},
        {&KART_5_EMBER_EXPRESS, "Ember Express", "Ember", "ember", "ember", "CRIMSON", "EXPRESS", 1},
        {&KART_6_FLINT_FLYER, "Flint Flyer", "Flint", "flint", "flint", "GREY", "FLYER", 2},
        {&KART_7_GALE_GLIDER, "Gale Glider", "Gale", "gale", "gale", "WHITE", "GLIDER", 10},
        {&KART_8_MOSS_MOWER, "Moss Mower", "Moss", "moss", "moss", "GREEN", "MOWER", 13},
        {&KART_9_NOVA_NOMAD, "Nova Nomad", "Nova", "nova", "nova", "PURPLE", "NOMAD", 11},
        {&KART_10_RUSTY_ROCKET, "Rusty Rocket", "Rusty", "rusty", "rusty", "BROWN", "ROCKET", 8},
        {&KART_11_SLATE_SLIDER, "Slate Slider", "Slate", "slate", "slate", "SILVER", "SLIDER", 9},
        {&KART_12_TANGO_TURBO, "Tango Turbo", "Tango", "tango", "slate", "PINK", "TURBO", 12},
        {&KART_13_AMBER_ANVIL, "Amber Anvil", "Amber", "amber", "bolt", "GOLD", "ANVIL", 3},
    };
    // Every row gets a new object before the next loop dereferences the entries without a null
    // test. New objects also mean that a repeated call does not append voice clips to the old
    // lists.
    for (const KartRow& row : karts) {
        m_karts[*row.id] = lang::Ptr<KartDescription>(new KartDescription());
    }
    // Ids must be unique: a second row with the same id would overwrite the first one's names and
    // add its voice clips to the same list, making eight.
    for (const KartRow& row : karts) {
        KartDescription& kart = *m_karts[*row.id];
        // A std::string rather than the row's char pointer, so that the + expressions below can
        // join it to literals.
        const std::string colour = row.colourCode;
        kart.kartName = row.kartName;
        kart.characterName = row.characterName;
        // The rows have no track column, so both tracks start as the canyon for each kart.
        kart.firstTrackId = TRACK_CANYON;
        kart.secondTrackId = TRACK_CANYON;
        // Karts with the same voice word get the same four names: rows 1 and 13 both list "DSHM
        // app_amber_01" to "DSHM app_amber_04".
        for (const char* line : {"01", "02", "03", "04"}) {
            kart.voiceClipNames.push_back(std::string("DSHM app_") + row.voiceWord + "_" + line);
        }
        // Row 13 speaks as amber but gets "DSHM app_ability_bolt" here.
        kart.abilityClipName = std::string("DSHM app_ability_") + row.abilityWord;
        kart.rollingClipName = ROLLING_CLIP;
        kart.driftClipName = DRIFT_CLIP;
        kart.animationFile = "data/animations/pc/" + colour + "_ANIM.anim.json";
        // The "_1" is part of the pattern, not the kart's number: RED gives
        // "KART_RED_1.sheet.json".
        kart.sheetFile = "data/sheets/pc/KART_" + colour + "_1.sheet.json";
        kart.colourCode = colour;
        kart.iconSprite = "KART_ICON_" + colour + "_SCANNED";
        kart.modelCode = row.modelCode;
        // For row 1 this gives "KART_6_RED".
        kart.kartSprite = "KART_" + std::to_string(row.spriteNumber) + "_" + colour;
    }

    struct TrackRow {
        const std::string* id;
        const char* word;
        const char* logoWord; ///< the results logo names one track by another word
    };
    const TrackRow tracks[] = {
        {&TRACK_CANYON, "CANYON", "CANYON"},
        {&TRACK_GLACIER, "GLACIER", "GLACIER"},
        {&TRACK_HARBOUR, "HARBOUR", "PORT"},
        {&TRACK_JUNGLE, "JUNGLE", "JUNGLE"},
    };
    for (const TrackRow& row : tracks) {
        auto track = lang::Ptr<TrackDescription>(new TrackDescription());
        track->garageSprite = std::string("GARAGE_TRACK_") + row.word;
        track->raceSprite = std::string("MAIN_RACE_TRACK_") + row.word;
        // The harbour becomes "RESULTS_RACELOGO_PORT", while its garage and race sprites keep
        // HARBOUR.
        track->resultsLogoSprite = std::string("RESULTS_RACELOGO_") + row.logoWord;
        m_tracks[*row.id] = track;
    }

    struct IncidentRow {
        const std::string* id;
        const char* title;
        const char* successText;
        // Written out in full because it can't be derived from the id: BIG_AIR uses
        // "EVENT_LOGO_BIGAIR" and LOOSE_TIRE uses "EVENT_LOGO_LOOSETYRE".
        const char* logoSprite;
    };
    const IncidentRow incidents[] = {
        {&INCIDENT_DRIFTING, "Drifting!", "Cool!", "EVENT_LOGO_DRIFTING"},
        {&INCIDENT_BIG_AIR, "Big air!", "Landed!", "EVENT_LOGO_BIGAIR"},
        {&INCIDENT_TAKE_OVER, "Take over!", "Passed!", "EVENT_LOGO_TAKEOVER"},
        {&INCIDENT_LOOSE_TIRE, "Loose tire!", "Fixed!", "EVENT_LOGO_LOOSETYRE"},
        {&INCIDENT_BOOST, "Nitro!", "Activated!", "EVENT_LOGO_BOOST"},
    };
    for (const IncidentRow& row : incidents) {
        auto incident = lang::Ptr<IncidentDescription>(new IncidentDescription());
        incident->title = row.title;
        incident->successText = row.successText;
        incident->logoSprite = row.logoSprite;
        // Stored under the id and not the title, so the displayed wording can change without
        // affecting lookups: BOOST is shown as "Nitro!".
        m_incidents[*row.id] = incident;
    }
}
