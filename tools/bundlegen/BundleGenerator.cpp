/*
 * Produces a resource bundle in one folder: sprite sheets, bitmap fonts, animation and particle
 * JSON, the root resource list, a Lua configuration and, if asked for, MP3 clips. The constructor
 * settles which font files to use, and generate then runs the writers in turn on the calling
 * thread while a second thread has the clips encoded. The pieces are tied together by name alone:
 * animations and particle effects refer to sprites that writeSheets names, and the resource list
 * refers to font files by name, so a rename has to be carried through.
 */
#include "BundleGenerator.h"

#include "AccountArt.h"
#include "ConsoleArt.h"
#include "Content.h"
#include "FileWriting.h"
#include "FontWriter.h"
#include "Mp3Encoder.h"
#include "Painter.h"
#include "SheetWriter.h"

#include <fontconfig/fontconfig.h>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <util/JSON.h>

namespace bundlegen {
namespace {

/// fontconfig's configuration with its fonts, loaded by the first call and kept until the process ends,
/// when it is freed (left to the end, what it holds would count as leaked under the sanitizer); null when it
/// cannot be loaded.
FcConfig* fontConfiguration() {
    // A function-local static is initialised once even when several threads arrive together, and
    // unique_ptr skips its deleter for null, so a failed load needs no special case at exit. The
    // failure is kept as well: later calls return null again instead of retrying.
    static const std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(),
                                                                       &FcConfigDestroy);
    // The caller borrows this pointer and must not destroy it.
    return config.get();
}

using Members = util::JSON::Members;
using Elements = util::JSON::Elements;

/// Art pixels per design pixel of every sheet: a 1024 × 768 background fills the 1024 × 768 screen.
constexpr float SHEET_SCALE = 0.5f;

// Relative to the bundle folder, because the same text is used both under the output folder for
// writing and as the noted path.
const std::string SHEET_FOLDER = "data/sheets/pc";
const std::string ANIMATION_FOLDER = "data/animations/pc";

// Screen colours of the placeholder art.
constexpr unsigned SKY = 0x4A90C8;
constexpr unsigned GARAGE = 0x6A5A8A;
constexpr unsigned RESULTS = 0x2E7D5B;
constexpr unsigned POPUP = 0xF0E6C8;
constexpr unsigned INFO = 0x3C6E8C;
constexpr unsigned ACCENT = 0xF2A33A;
constexpr unsigned DAZARIZI = 0x9B3AC8;
constexpr unsigned GLIMMET = 0x7AF0E0;
/// The accent deepened until white text on it reads (at least 4.5:1), for art that layouts write on.
constexpr unsigned ACCENT_DEEP = 0x8A3A10;

// Where the pages whose content fills the middle of the screen write their background's name: the about
// page's above its logo, as its heading; the results page's under the track's logo, left of the ranking;
// the kart page's in the top right corner, across from its back button. The main screen's karts and bars
// leave no room for it, so its background carries none.
constexpr Painter::TitleBox ABOUT_HEADING{0.2f, 0.07f, 0.6f, 0.12f};
constexpr Painter::TitleBox RESULTS_TITLE{0.04f, 0.27f, 0.31f, 0.13f};
// The numbers are left, top, width and height as fractions of the background. On 1024 × 768 this
// box runs from x 737 to 993 and from y 46 to 138.
constexpr Painter::TitleBox GARAGE_TITLE{0.72f, 0.06f, 0.25f, 0.12f};

// Built from an empty member list so that the value is an object from the start; component below
// takes a default-constructed JSON to mean "no data".
util::JSON object() {
    return util::JSON(Members());
}

// A two-element array, the value form of the LinearFloat2 keyframes.
util::JSON pair(double x, double y) {
    return util::JSON(Elements{util::JSON(x), util::JSON(y)});
}

/// An entity of a bundle: a name, components of {"type", "data"} and children.
util::JSON entity(const std::string& name, Elements comps, Elements children = {}) {
    util::JSON json = object();
    json["name"] = name;
    // An empty list leaves its key out instead of writing an empty array, so a plain sprite entity
    // is just a name and "comps".
    if (!comps.empty()) {
        json["comps"] = util::JSON(std::move(comps));
    }
    if (!children.empty()) {
        json["children"] = util::JSON(std::move(children));
    }
    return json;
}

util::JSON component(const std::string& type, util::JSON data = util::JSON()) {
    util::JSON json = object();
    json["type"] = type;
    // Without data the component consists of its type alone, as ecs::Transform does in
    // writeRootResources.
    if (!data.isNull()) {
        json["data"] = std::move(data);
    }
    return json;
}

util::JSON spriteComponent(const std::string& sprite) {
    util::JSON data = object();
    data["sprite"] = sprite;
    return component("ecs::Sprite", std::move(data));
}

util::JSON layerComponent(const std::string& layer) {
    util::JSON data = object();
    data["layer"] = layer;
    return component("ecs::Layer", std::move(data));
}

/// A timeline of the animation document: type, behaviours and keyframes in the array form.
util::JSON timeline(const std::string& type, Elements keyframes, const std::string& after = "CLAMP") {
    // The keyframes are written in the order given, so callers list them by rising position.
    // Positions may repeat: a movement that starts at 0 has two keys there, with equal values.
    util::JSON json = object();
    json["type"] = type;
    json["before"] = "CLAMP";
    json["after"] = after;
    json["keyframes"] = util::JSON(std::move(keyframes));
    return json;
}

// A keyframe is the array [position, value], where the value is a number for LinearFloat and a
// pair for LinearFloat2.
util::JSON key(double position, util::JSON value) {
    return util::JSON(Elements{util::JSON(position), std::move(value)});
}

/// Moves from one point to another between two times.
util::JSON slide(double from, double to, double x0, double y0, double x1, double y1) {
    // The first two keys share one value, which holds the start point until the movement begins:
    // slide(0.5, 0.9, 0, -700, 0, -420) waits at y -700 until 0.5 and arrives at -420 at 0.9. With
    // equal end points it pins a target to one place.
    return timeline("LinearFloat2", {key(0, pair(x0, y0)), key(from, pair(x0, y0)), key(to, pair(x1, y1))});
}

/// Grows from nothing to full size, with a small overshoot.
util::JSON popIn(double from, double to) {
    // The overshoot peaks at 70 % of the span: popIn(0.4, 0.8) gives 0.4 + 0.4 × 0.7 = 0.68, where
    // the scale is 1.15 before it settles to 1 at 0.8. The two zero keys keep the target invisible
    // until the start.
    const double middle = from + (to - from) * 0.7;
    return timeline("LinearFloat2", {key(0, pair(0, 0)), key(from, pair(0, 0)), key(middle, pair(1.15, 1.15)),
                                     key(to, pair(1, 1))});
}

util::JSON fade(double from, double to, double a0, double a1) {
    // The alpha counterpart of slide: a0 holds until the start, so fade(1.6, 2.0, 1, 0) shows the
    // target in full up to 1.6. The same value for a0 and a1 gives a constant alpha.
    return timeline("LinearFloat",
                    {key(0, util::JSON(a0)), key(from, util::JSON(a0)), key(to, util::JSON(a1))});
}

/// {"version": "0.8", "actions": {action: {"clips": {clip: {"targets": targets}}}}} with one clip per action.
util::JSON animationDocument(const std::vector<std::pair<std::string, util::JSON>>& actions) {
    util::JSON document = object();
    document["version"] = "0.8";
    util::JSON actionMap = object();
    // The action's name is the key in the map, so of two actions with one name just the later
    // would remain. The nesting is built from the inside out, because a value is moved into its
    // parent and is not to be used after that.
    for (const auto& [name, targets] : actions) {
        util::JSON clip = object();
        clip["targets"] = targets;
        util::JSON clips = object();
        clips["main"] = std::move(clip);
        util::JSON action = object();
        action["clips"] = std::move(clips);
        actionMap[name] = std::move(action);
    }
    document["actions"] = std::move(actionMap);
    return document;
}

unsigned dim(unsigned rgb) {
    // Weighs the channels by their perceived brightness, cuts the sum to a whole number and halves
    // it. 0xF2A33A gives 72.4 + 95.7 + 6.6 = 174.7, cut to 174 and halved to 87, so the result is
    // 0x575757. The weights add up to 1, so the grey stays at 127 or below and fits its byte in
    // each of the three shifts.
    const auto grey = static_cast<unsigned>(0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) +
                                            0.114 * (rgb & 0xFF)) /
                      2;
    return (grey << 16) | (grey << 8) | grey;
}

} // namespace

BundleGenerator::BundleGenerator(Options options) : m_options(std::move(options)) {
    // A path given in the options is taken as it stands; fontconfig is asked just for those left
    // empty. findFont throws when a face is missing, so construction fails before a file of the
    // bundle is written.
    if (m_options.regularFont.empty()) {
        m_options.regularFont = findFont("DejaVu Sans:style=Book", "DejaVu Sans");
    }
    if (m_options.boldFont.empty()) {
        m_options.boldFont = findFont("DejaVu Sans:style=Bold", "DejaVu Sans");
    }
    if (m_options.monoFont.empty()) {
        m_options.monoFont = findFont("DejaVu Sans Mono:style=Book", "DejaVu Sans Mono");
    }
}

std::string BundleGenerator::findFont(const std::string& pattern, const std::string& family) {
    FcConfig* config = fontConfiguration();
    if (!config) {
        throw std::runtime_error("fontconfig could not load its configuration");
    }
    // FcNameParse returns null for a pattern it cannot parse. Then found and file stay empty, and
    // the check at the end throws.
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    std::string file;
    std::string found;
    if (query) {
        // FcFontMatch expects a query that has been through both substitutions, the
        // configuration's rules first and the defaults after them.
        FcConfigSubstitute(config, query, FcMatchPattern);
        FcDefaultSubstitute(query);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, query, &result);
        FcChar8* value = nullptr;
        // The string belongs to the matched pattern, so it is copied before FcPatternDestroy below
        // frees it. The copy also lets value be used again for the file name.
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
            found = reinterpret_cast<const char*>(value);
        }
        if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
            file = reinterpret_cast<const char*>(value);
        }
        if (match) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(query);
    }
    // fontconfig answers with its nearest font even when the wanted one is absent, so a match
    // alone proves nothing. If it offers "DejaVu Sans" for "DejaVu Sans Mono", the names differ
    // and the message tells which font was offered.
    if (found != family || file.empty()) {
        throw std::runtime_error("The font " + family + " is not installed (fontconfig offers \"" + found +
                                 "\"); install fonts-dejavu-core");
    }
    return file;
}

void BundleGenerator::generate() {
    // Comes first because writeConfig puts its file directly into this folder.
    makeFolders(m_options.output);
    // The encoder processes run beside the drawing, which stays on this thread.
    std::vector<std::pair<ClipRecipe, std::string>> clips;
    // Without sounds the list stays empty. The thread is started all the same, and the noting loop
    // at the end has nothing to go through.
    if (m_options.sounds) {
        makeFolders(m_options.output + "/data/audio");
        for (const ClipRecipe& recipe : Content::sounds()) {
            clips.emplace_back(recipe, m_options.output + "/data/audio/" + recipe.name + ".mp3");
        }
    }
    // An exception that leaves a thread's function ends the program through std::terminate. A
    // failure is therefore caught over there, carried across in this pointer and thrown again
    // after the join.
    std::exception_ptr soundFailure;
    // The lambda holds clips and soundFailure by reference, so this thread must not touch either
    // of them until join has returned.
    std::thread sounds([&] {
        try {
            // A thread count of zero or below becomes one.
            Mp3Encoder(m_options.lame).encodeAll(clips, std::max(1, m_options.threads));
        } catch (...) {
            soundFailure = std::current_exception();
        }
    });
    try {
        writeSheets();
        writeDebugBorder();
        writeFonts();
        writeConsole();
        AccountArt::write(m_options.output, m_options.regularFont, m_options.boldFont);
        writeAnimations();
        writeParticles();
        writeRootResources();
        writeConfig();
    } catch (...) {
        // Destroying a thread that is still joinable calls std::terminate, so a drawing failure
        // first waits for the encoder to finish. The drawing's exception is the one passed on; a
        // sound failure of the same run is dropped.
        sounds.join();
        throw;
    }
    sounds.join();
    // Read after the join, which makes the other thread's write visible here.
    if (soundFailure) {
        std::rethrow_exception(soundFailure);
    }
    // Clips are noted here and not beside the encoding, so note is called from this thread alone
    // and a clip is listed only if the whole set succeeded.
    for (const auto& clip : clips) {
        note("data/audio/" + clip.first.name + ".mp3");
    }
}

void BundleGenerator::writeJson(const std::string& path, const util::JSON& value) {
    // The path is relative to the bundle. It is noted after the write, so a file whose writing
    // throws is not listed.
    writeText(m_options.output + "/" + path, value.toString(true) + "\n");
    note(path);
}

void BundleGenerator::writeSheets() {
    Painter paint(m_options.boldFont);
    const std::string folder = m_options.output + "/" + SHEET_FOLDER;
    // Writes a sheet's JSON and picture under one base name and notes them as a pair, so the two
    // cannot drift apart in name.
    const auto save = [&](const std::string& name, const SheetWriter& sheet) {
        sheet.write(folder, name + ".sheet.json", name + ".png");
        note(SHEET_FOLDER + "/" + name + ".sheet.json");
        note(SHEET_FOLDER + "/" + name + ".png");
    };
    const auto addNineSlice = [&](SheetWriter& sheet, const std::string& base, int cell, unsigned rgb,
                                  bool filled) {
        // Cells are numbered in the order nineSlice returns them: the base "POPUP_FRAME" yields
        // "POPUP_FRAME_0", "POPUP_FRAME_1" and so on. They are moved into the sheet because the
        // canvases are not needed again.
        std::vector<Canvas> cells = paint.nineSlice(cell, rgb, filled);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            sheet.add(base + "_" + std::to_string(i), std::move(cells[i]));
        }
    };
    const auto& karts = Content::karts();
    const auto& tracks = Content::tracks();
    const auto& events = Content::raceEvents();

    // Recipes by sheet name. Nothing is drawn when they are stored; the loop further down calls
    // them. They capture by reference and so depend on paint, the content lists and addNineSlice,
    // which live as long as this call.
    std::map<std::string, std::function<void(SheetWriter&)>> plans;
    plans["ABOUT_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("ABOUT_BACKGROUND", paint.background(1024, 768, INFO, "ABOUT", ABOUT_HEADING));
        s.add("ABOUT_LOGO", paint.panel(360, 160, ACCENT, "DASHMOOR"));
        s.add("ABOUT_BUTTON_LINK", paint.button(280, 88, SKY, "LINK"));
        s.add("ABOUT_BUTTON_BACK", paint.button(120, 88, ACCENT, "BACK"));
    };
    // The cloth's last two numbers are its pivot, (0, 400): the left edge at the bottom of the 480
    // × 400 picture.
    plans["BIG_FLAG_1"] = [&](SheetWriter& s) {
        // The cloth stays blank: the plate that pops in over it carries the word.
        s.add("BIG_FLAG_GREEN", paint.flag(480, 400, 0x2EB84A, ""), 0, 400);
        s.add("BIG_FLAG_TEXT_GO", paint.panel(320, 140, 0x2EB84A, "GO!"));
    };
    plans["EVENT_POPUP_1"] = [&](SheetWriter& s) {
        // An event yields two sprites of one size, told apart by the ending "_DIM", so one can
        // replace the other without a change of layout.
        for (const RaceEventContent& event : events) {
            s.add("EVENT_LOGO_" + event.code, paint.disc(200, event.colour, event.word));
            s.add("EVENT_LOGO_" + event.code + "_DIM", paint.disc(200, dim(event.colour), event.word));
        }
        s.add("EVENT_BUTTON_GLIMMET", paint.button(320, 96, GLIMMET, "SCAN"));
        s.add("EVENT_BUTTON_OK", paint.button(240, 96, ACCENT, "OK"));
        s.add("EVENT_POPUP_HEADER", paint.panel(480, 80, ACCENT, "RACE EVENT"));
        addNineSlice(s, "EVENT_POPUP_FRAME", 24, POPUP, true);
    };
    plans["FADE_1"] = [&](SheetWriter& s) {
        Canvas black(16, 16);
        Canvas white(16, 16);
        // A corner radius of 0 fills the square right into its corners, which leaves one flat
        // colour.
        black.fillRoundRect(0, 0, 16, 16, 0, Painter::colour(0x000000));
        white.fillRoundRect(0, 0, 16, 16, 0, Painter::colour(0xFFFFFF));
        s.add("FADE_BLACK", std::move(black));
        s.add("FADE_WHITE", std::move(white));
    };
    plans["GARAGE_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("GARAGE_BACKGROUND", paint.background(1024, 768, GARAGE, "GARAGE", GARAGE_TITLE));
        // The track's word is part of the sprite's name as well as the text on it, so words must
        // differ from track to track for the names to stay distinct.
        for (const TrackContent& track : tracks) {
            s.add("GARAGE_TRACK_" + track.word, paint.panel(280, 168, track.colour, track.word));
        }
    };
    plans["GARAGE_SCREEN_2"] = [&](SheetWriter& s) {
        s.add("GARAGE_UI_DAZARIZI_BUTTON", paint.button(260, 96, DAZARIZI, "SCAN KART"));
        // Large enough that the widest word, POWER, fits inside the rim with capitals 12 pixels tall on the
        // screen.
        constexpr int AUDIO_ICON_SIZE = 136;
        s.add("GARAGE_AUDIO_ICONS", paint.disc(AUDIO_ICON_SIZE, ACCENT, "SOUND"));
        // These four names are listed again in AUDIO_SPRITES in writeAnimations. The word on a
        // disc need not match the name's ending: ABILITY reads "POWER".
        s.add("GARAGE_AUDIO_ICON_ROLLING", paint.disc(AUDIO_ICON_SIZE, ACCENT, "ROLL"));
        s.add("GARAGE_AUDIO_ICON_VOICE", paint.disc(AUDIO_ICON_SIZE, ACCENT, "VOICE"));
        s.add("GARAGE_AUDIO_ICON_DRIFT", paint.disc(AUDIO_ICON_SIZE, ACCENT, "DRIFT"));
        s.add("GARAGE_AUDIO_ICON_ABILITY", paint.disc(AUDIO_ICON_SIZE, ACCENT, "POWER"));
        s.add("GARAGE_BUTTON_BACK", paint.button(120, 88, ACCENT, "BACK"));
    };
    plans["GARAGE_SCREEN_3"] = [&](SheetWriter& s) {
        s.add("GARAGE_STAND", paint.panel(520, 96, 0x4A4A58, "STAND"));
        s.add("GARAGE_NAME_PLATE", paint.panel(400, 88, POPUP, "NAME"));
        addNineSlice(s, "GARAGE_PANEL", 24, 0x4A4A58, true);
    };
    plans["INFO_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("INFO_BACKGROUND", paint.background(1024, 768, INFO, "INFO"));
        s.add("INFO_BUTTON_BACK", paint.button(120, 88, ACCENT, "BACK"));
        s.add("INFO_BUTTON_LINK", paint.button(280, 88, SKY, "MORE"));
        s.add("INFO_PROMO", paint.panel(560, 320, ACCENT, "PROMO"));
        addNineSlice(s, "INFO_PANEL", 24, POPUP, true);
    };
    plans["KART_ICONS_1"] = [&](SheetWriter& s) {
        // The unscanned icon shows a question mark in place of the colour code, unlike the
        // unscanned karts of MAIN_SCREEN_2, which keep theirs.
        for (const KartContent& kart : karts) {
            s.add("KART_ICON_" + kart.colourCode + "_SCANNED", paint.disc(128, kart.colour, kart.colourCode));
            s.add("KART_ICON_" + kart.colourCode + "_UNSCANNED", paint.disc(128, dim(kart.colour), "?"));
        }
    };
    plans["MAIN_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("MAIN_BACKGROUND", paint.background(1024, 768, SKY, ""));
        // The ground the karts stand on: they cover most of it, so it carries no name.
        s.add("MAIN_ISLAND", paint.panel(1600, 600, 0x5FA84A, ""));
        // This logo and the island above are the two children of MAIN_SCREEN_ANIM, which refers to
        // them by these names.
        s.add("MAIN_LOGO", paint.panel(420, 150, ACCENT, "DASHMOOR"));
        s.add("MAIN_BUTTON_SCAN", paint.button(128, 120, GLIMMET, "SCAN"));
        s.add("MAIN_BUTTON_INFO", paint.button(128, 120, SKY, "INFO"));
        s.add("MAIN_BUTTON_PROMO", paint.button(128, 120, DAZARIZI, "NEW"));
        s.add("MAIN_BUTTON_LEVEL", paint.button(128, 120, ACCENT, "LEVEL"));
        s.add("MAIN_STAR_FULL", paint.star(56, 0xF2D23A, true));
        s.add("MAIN_STAR_BLANK", paint.star(56, 0xF2D23A, false));
    };
    plans["MAIN_SCREEN_2"] = [&](SheetWriter& s) {
        for (const KartContent& kart : karts) {
            // At 176 × 120 the pivot is (88, 119): half the width, and the last pixel row, as rows
            // count from 0.
            const int width = 176;
            const int height = 120;
            // Karts stand on the island: the pivot is the middle of the wheels' bottom.
            s.add(kart.kartSprite() + "_SCANNED", paint.kart(width, height, kart.colour, kart.colourCode),
                  width / 2, height - 1);
            // Has the scanned picture's size and pivot, so a kart stays in place when its state
            // changes.
            s.add(kart.kartSprite() + "_UNSCANNED",
                  paint.kart(width, height, dim(kart.colour), kart.colourCode), width / 2, height - 1);
        }
    };
    plans["MAIN_SCREEN_3"] = [&](SheetWriter& s) {
        for (const KartContent& kart : karts) {
            // The badge and the flag hang from the top-left corner of the kart's picture: the badge on the
            // body's left end, the flag in the empty corner above it, its pole standing on the body. Both
            // stay inside the kart's own picture.
            s.add("MAIN_GLIMMET_" + kart.colourCode, paint.star(48, kart.colour, true), -12, -40);
            // A negative pivot lies outside the picture and pushes it away from the anchor point.
            // With (-12, -2) the 50 × 46 flag covers x 12 to 62 and y 2 to 48 of the 176 × 120
            // kart; the badge, with (-12, -40), begins at y 40.
            s.add("MAIN_KART_FLAG_" + kart.colourCode, paint.flag(50, 46, kart.colour, ""), -12, -2);
        }
        for (const TrackContent& track : tracks) {
            s.add("MAIN_RACE_TRACK_" + track.word, paint.panel(280, 168, track.colour, track.word));
        }
        // As large as a kart's icon, which takes the slot's place once a kart is dropped in it.
        s.add("MAIN_VOTE_SLOT", paint.panel(128, 128, 0xFFFFFF, "+"));
        s.add("MAIN_BAR_BUTTON", paint.button(240, 88, ACCENT, "GO"));
        // A button without a word, for bars that write their own on it in white.
        s.add("MAIN_BAR_BUTTON_BLANK", paint.button(240, 88, ACCENT_DEEP, ""));
        addNineSlice(s, "MAIN_BAR", 24, 0x24506E, true);
    };
    plans["PARTICLE_EFFECTS_1"] = [&](SheetWriter& s) {
        // The effects in writeParticles pick from these four sprites by name.
        s.add("PARTICLE_STAR", paint.star(48, 0xF2D23A, true));
        s.add("PARTICLE_SPARK", paint.particle(32, ACCENT));
        s.add("PARTICLE_COIN", paint.disc(40, 0xE8C42A, "$"));
        s.add("PARTICLE_GLOW", paint.particle(64, GLIMMET));
    };
    plans["POPUPS_1"] = [&](SheetWriter& s) {
        addNineSlice(s, "POPUP_FRAME", 24, POPUP, true);
        addNineSlice(s, "POPUP_OVERLAY", 8, 0x000000, true);
        s.add("POPUP_BUTTON_OK", paint.button(240, 96, ACCENT, "OK"));
        s.add("POPUP_BUTTON_CLOSE", paint.button(96, 96, 0xD83A34, "X"));
        s.add("POPUP_BUTTON_CANCEL", paint.button(240, 96, 0x8A8A8A, "CANCEL"));
        s.add("POPUP_BUTTON_RETRY", paint.button(240, 96, SKY, "RETRY"));
        s.add("POPUP_BUTTON_UPDATE", paint.button(240, 96, 0x2EB84A, "UPDATE"));
    };
    plans["RESULTS_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("RESULTS_BACKGROUND", paint.background(1024, 768, RESULTS, "RESULTS", RESULTS_TITLE));
        // Named by resultsWord, whereas the garage and main screen panels of the same tracks go by
        // word.
        for (const TrackContent& track : tracks) {
            s.add("RESULTS_RACELOGO_" + track.resultsWord,
                  paint.panel(320, 160, track.colour, track.resultsWord));
        }
        // A row is as tall as a kart's disc whose colour word reads at 12 pixels, and dark enough for its
        // white labels; a voted kart's row in the score view has a second line for its race events.
        s.add("RESULTS_ROW_ACTIVE", paint.panel(640, 128, ACCENT_DEEP, ""));
        s.add("RESULTS_ROW_INACTIVE", paint.panel(640, 128, 0x4F6A5E, ""));
        s.add("RESULTS_ROW_PLAYER", paint.panel(640, 182, ACCENT_DEEP, ""));
        s.add("RESULTS_BUTTON_CONTINUE", paint.button(280, 96, ACCENT, "CONTINUE"));
        s.add("RESULTS_EVENTS_LABEL", paint.panel(200, 48, ACCENT, "EVENTS"));
        s.add("RESULTS_TOTALSCORE", paint.panel(320, 140, 0x24506E, ""));
        s.add("RESULTS_LEVELBAR_FRAME", paint.panel(640, 120, 0x24506E, ""));
        s.add("RESULTS_LEVELGAUGE", paint.panel(480, 40, 0xF2D23A, ""));
        s.add("LEVEL_BACKGROUND", paint.background(1024, 768, 0x2E5D7D, ""));
        s.add("LEVEL_BADGE", paint.disc(360, ACCENT, "LEVEL"));
        s.add("LEVEL_BUTTON_BACK", paint.button(280, 96, 0x8A8A8A, "BACK"));
    };
    plans["RESULTS_SCREEN_2"] = [&](SheetWriter& s) {
        // These plates are named by model code, while the icons and the island's karts use the
        // colour code.
        for (const KartContent& kart : karts) {
            s.add("RESULTS_NAMES_BIG_" + kart.modelCode, paint.panel(320, 72, kart.colour, kart.modelCode));
            s.add("RESULTS_NAMES_SMALL_" + kart.modelCode,
                  paint.panel(240, 52, dim(kart.colour), kart.modelCode));
        }
        // A race event of a player row: a badge wide enough for its word at a readable size.
        for (const RaceEventContent& event : events) {
            s.add("RESULTS_EVENT_ICON_" + event.code, paint.panel(104, 48, event.colour, event.word));
            s.add("RESULTS_EVENT_ICON_" + event.code + "_DIM",
                  paint.panel(104, 48, dim(event.colour), event.word));
        }
        // As large as the event badges, 104 × 48, so a place without an event keeps its size.
        s.add("RESULTS_EVENT_ICON_EMPTY", paint.panel(104, 48, 0xC8C8C8, ""));
    };
    plans["KAVREL_SPLASH_1"] = [&](SheetWriter& s) {
        s.add("KAVREL_SPLASH_BACKGROUND", paint.background(1024, 768, 0x202830, "KAVREL"));
        s.add("KAVREL_SPLASH_LOGO", paint.disc(320, ACCENT, "KAVREL"));
    };
    plans["SPLASH_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("SPLASH_BACKGROUND", paint.background(1024, 768, 0x1E3C5A, "DASHMOOR"));
    };
    plans["DAZARIZI_SCREEN_1"] = [&](SheetWriter& s) {
        s.add("DAZARIZI_BACKGROUND", paint.background(1024, 768, DAZARIZI, "DAZARIZI"));
        s.add("DAZARIZI_LOGO", paint.panel(420, 150, GLIMMET, "DAZARIZI"));
        s.add("DAZARIZI_BUTTON", paint.button(280, 96, GLIMMET, "GET IT"));
    };

    // Content decides which sheets are written and in what order. A listed name without a recipe
    // makes plans.at throw std::out_of_range, and a recipe that is not listed is not run, so a new
    // sheet needs both entries.
    for (const std::string& name : Content::splashSheets()) {
        SheetWriter sheet(SHEET_SCALE);
        plans.at(name)(sheet);
        save(name, sheet);
    }

    // Stands apart from the recipes, so this sheet is written whatever Content lists. Its four
    // sprites are the children of the GLIMMET_EFFECT animation.
    SheetWriter glimmet(SHEET_SCALE);
    glimmet.add("GLIMMET_EFFECT_RING", paint.disc(320, GLIMMET, ""));
    glimmet.add("GLIMMET_EFFECT_GLOW", paint.particle(256, GLIMMET));
    glimmet.add("GLIMMET_EFFECT_STAR", paint.star(128, 0xFFFFFF, true));
    glimmet.add("GLIMMET_EFFECT_SCANLINE", paint.panel(640, 24, GLIMMET, ""));
    save("GLIMMET_EFFECT_1", glimmet);

    for (const KartContent& kart : karts) {
        SheetWriter sheet(SHEET_SCALE);
        // writeAnimations builds the same prefix to find these sprites, so the two have to be
        // changed together.
        const std::string prefix = "KART_" + kart.colourCode + "_";
        // The pivot is again the middle of the bottom row: 560 / 2 = 280 and 360 - 1 = 359.
        sheet.add(prefix + "BODY", paint.kart(560, 360, kart.colour, kart.modelCode), 280, 359);
        // The disc names the kart by its colour, as the island and the icons do.
        sheet.add(prefix + "DRIVER", paint.disc(200, kart.colour, kart.colourCode));
        sheet.add(prefix + "SHADOW", paint.panel(560, 60, 0x000000, ""));
        sheet.add(prefix + "NAME", paint.panel(480, 96, kart.colour, kart.modelCode));
        save("KART_" + kart.colourCode + "_1", sheet);
    }
}

void BundleGenerator::writeDebugBorder() {
    // White, so that the debug frame's colour tints it; one pixel of line round the edge.
    SheetWriter sheet;
    // Cells run row by row: cell 5 has row 5 / 3 = 1 and column 5 % 3 = 2, so it lies on the right
    // edge and gets just the line at x 7. A corner passes two of the tests and gets two lines;
    // cell 4, the centre, passes none and stays empty.
    for (int cell = 0; cell < 9; ++cell) {
        Canvas piece(8, 8);
        const int row = cell / 3;
        const int column = cell % 3;
        const Rgba white = Painter::colour(0xFFFFFF);
        for (int i = 0; i < 8; ++i) {
            if (row == 0)
                piece.blend(i, 0, white);
            if (row == 2)
                piece.blend(i, 7, white);
            if (column == 0)
                piece.blend(0, i, white);
            if (column == 2)
                piece.blend(7, i, white);
        }
        sheet.add("DEBUG_BORDER_" + std::to_string(cell), std::move(piece));
    }
    // Goes into "data" itself instead of SHEET_FOLDER, and keeps the writer's default scale,
    // unlike the sheets of writeSheets.
    sheet.write(m_options.output + "/data", "debugborder.json", "debugborder.png");
    note("data/debugborder.json");
    note("data/debugborder.png");
}

void BundleGenerator::writeFonts() {
    // Holds pointers to the option strings, which the constructor has filled in by now, so no path
    // is copied.
    struct FontPlan {
        const char* name;
        const std::string* file;
        int size;
        bool ascii;
    };
    const FontPlan plans[] = {
        {"FONT_SPACE_BASIC", &m_options.monoFont, 20, true},
        {"FONT_LABEL_SMALL", &m_options.regularFont, 24, false},
        {"FONT_LABEL", &m_options.regularFont, 36, false},
        {"FONT_LABEL_BOLD", &m_options.boldFont, 36, false},
        {"FONT_LABEL_BIG", &m_options.boldFont, 56, false},
        {"FONT_TITLE", &m_options.boldFont, 80, false},
    };
    for (const FontPlan& plan : plans) {
        // The monospaced basic font is the one plan limited to asciiCodes; the others take the set
        // that textCodes returns. The name is passed without an ending, and the .dat and .png made
        // from it are noted below.
        FontWriter(*plan.file, plan.size, plan.ascii ? FontWriter::asciiCodes() : FontWriter::textCodes())
            .write(m_options.output + "/data/fonts", plan.name);
        note(std::string("data/fonts/") + plan.name + ".dat");
        note(std::string("data/fonts/") + plan.name + ".png");
    }
}

void BundleGenerator::writeConsole() {
    // ConsoleArt returns names relative to the "editor" folder, so the prefix is added to make
    // them relative to the bundle.
    for (const std::string& file : ConsoleArt::write(m_options.output + "/editor", m_options.monoFont)) {
        note("editor/" + file);
    }
}

void BundleGenerator::writeAnimations() {
    // Wraps an animation document into a bundle file: a root entity with a layer and an
    // ecs::Animation component, above the children it moves. The keys of the document's targets
    // are the names of those children, so a target and its child must be spelled alike.
    const auto write = [&](const std::string& name, const std::string& layer, util::JSON document,
                           Elements children) {
        util::JSON bundle =
            entity(name, {layerComponent(layer), component("ecs::Animation", std::move(document))},
                   std::move(children));
        writeJson(ANIMATION_FOLDER + "/" + name + ".anim.json", bundle);
    };
    // Timelines refer to the first name, the child's own; the second is the picture it shows and
    // can change without touching them.
    const auto sprite = [](const std::string& name, const std::string& spriteName) {
        return entity(name, {spriteComponent(spriteName)});
    };

    {
        util::JSON targets = object();
        // In units of the animation, which the main screen scales by the window's width ÷ 1700 and hangs
        // from near the window's top middle: the island rises under the karts, the title drops in between the
        // HUD and the karts. The HUD shows the collection's stars; the animation has none of its own.
        targets["logo"]["translation"] = slide(0.0, 0.5, 0, -700, 0, 238);
        // Covers the same span as the slide, so the logo grows while it drops: it is at 1.15 at
        // 0.35 and at full size on arrival at 0.5.
        targets["logo"]["scale"] = popIn(0.0, 0.5);
        targets["island"]["translation"] = slide(0.0, 0.6, 0, 1400, 0, 660);
        // On the page's background, under the karts and the HUD.
        write("MAIN_SCREEN_ANIM", "bg", animationDocument({{"MAINSCREEN_ENTRY", targets}}),
              {sprite("island", "MAIN_ISLAND"), sprite("logo", "MAIN_LOGO")});
    }
    {
        util::JSON targets = object();
        // The parts follow one another: the flag arrives at 0.4, just as its swing and the word's
        // growth begin, and both fade out between 1.6 and 2.0. Shifting one of these times means
        // shifting those that depend on it.
        targets["flag"]["translation"] = slide(0.0, 0.4, -900, 200, -120, 200);
        // A swing that dies down: -0.2, 0.15, -0.1 and back to 0, in steps of 0.2 from 0.4 to 1.2.
        // The keys at 0 and 0.4 hold the flag straight while it slides in.
        targets["flag"]["rotation"] =
            timeline("LinearFloat",
                     {key(0, util::JSON(0.0)), key(0.4, util::JSON(0.0)), key(0.6, util::JSON(-0.2)),
                      key(0.8, util::JSON(0.15)), key(1.0, util::JSON(-0.1)), key(1.2, util::JSON(0.0))});
        targets["flag"]["alpha"] = fade(1.6, 2.0, 1, 0);
        targets["go"]["scale"] = popIn(0.4, 0.8);
        targets["go"]["alpha"] = fade(1.6, 2.0, 1, 0);
        write("GREEN_GO_FLAG_ANIM", "effects1", animationDocument({{"GREEN_GO_FLAG_ANIM", targets}}),
              {sprite("flag", "BIG_FLAG_GREEN"), sprite("go", "BIG_FLAG_TEXT_GO")});
    }
    {
        util::JSON targets = object();
        // The ring goes first: it widens from 0.2 to 1.6 and is transparent by 1.0, while the glow
        // and the star last until 1.6.
        targets["ring"]["scale"] =
            timeline("LinearFloat2", {key(0, pair(0.2, 0.2)), key(1.0, pair(1.6, 1.6))});
        targets["ring"]["alpha"] = fade(0.6, 1.0, 1, 0);
        targets["glow"]["scale"] = popIn(0.0, 0.4);
        targets["glow"]["alpha"] = fade(1.2, 1.6, 1, 0);
        // 6.2831853 is 2π, one full turn in radians, so the star ends at the angle it started
        // from.
        targets["star"]["rotation"] =
            timeline("LinearFloat", {key(0, util::JSON(0.0)), key(1.6, util::JSON(6.2831853))});
        targets["star"]["alpha"] = fade(1.2, 1.6, 1, 0);
        // Sweeps from -200 to 200 by 0.8 and is back by 1.6, the moment the glow and the star have
        // faded out.
        targets["scanline"]["translation"] = timeline(
            "LinearFloat2", {key(0, pair(0, -200)), key(0.8, pair(0, 200)), key(1.6, pair(0, -200))});
        write("GLIMMET_EFFECT", "effects", animationDocument({{"GLIMMET_EFFECT", targets}}),
              {sprite("glow", "GLIMMET_EFFECT_GLOW"), sprite("ring", "GLIMMET_EFFECT_RING"),
               sprite("star", "GLIMMET_EFFECT_STAR"), sprite("scanline", "GLIMMET_EFFECT_SCANLINE")});
    }

    // The kart presentations: the kart drives in, then its sound buttons pop up one after the other; a kart
    // not yet scanned shows greyed out, with the scan button.
    const char* const AUDIO_BUTTONS[] = {
        "AUDIOBUTTON1_3.GARAGE_AUDIO_ICONS_L0", "AUDIOBUTTON2_2.GARAGE_AUDIO_ICONS_L0",
        "AUDIOBUTTON3_1.GARAGE_AUDIO_ICONS_L0", "AUDIOBUTTON4_0.GARAGE_AUDIO_ICONS_L0"};
    // Entry i is the picture of button i above, so the two arrays must keep the same order and the
    // length of 4 that the loops below count to.
    const char* const AUDIO_SPRITES[] = {"GARAGE_AUDIO_ICON_ROLLING", "GARAGE_AUDIO_ICON_VOICE",
                                         "GARAGE_AUDIO_ICON_DRIFT", "GARAGE_AUDIO_ICON_ABILITY"};
    const std::string SCAN_BUTTON = "UNSCANNED_0.GARAGE_UI_DAZARIZI_BUTTON_L2";
    for (const KartContent& kart : Content::karts()) {
        const std::string prefix = "KART_" + kart.colourCode + "_";
        // Builds the targets of either action. The states differ in the kart's alpha and in the
        // scan button; the other movements are shared.
        const auto targetsFor = [&](bool scanned) {
            util::JSON targets = object();
            targets["kart"]["translation"] = slide(0.0, 0.7, -1400, 120, 0, 120);
            // Equal start and end values make this a constant: 1 for a scanned kart, 0.55 for one
            // not yet scanned. It applies to the body, not to the shadow, driver or name.
            targets["kart"]["alpha"] = fade(0.0, 0.01, scanned ? 1.0 : 0.55, scanned ? 1.0 : 0.55);
            // The body, shadow and driver share the span up to 0.7 and the 1400 units of travel,
            // so they move as one. A change to one of the three slides has to be made in the
            // others too.
            targets["shadow"]["translation"] = slide(0.0, 0.7, -1400, 130, 0, 130);
            targets["driver"]["translation"] = slide(0.0, 0.7, -1400, -170, 0, -170);
            // Drops in from above starting at 0.5, while the kart is still on its way.
            targets["name"]["translation"] = slide(0.5, 0.9, 0, -700, 0, -420);
            // The buttons stand 180 apart, centred on 0: x is -270, -90, 90 and 270. The slide
            // with equal ends merely places them. Their growth is staggered by 0.1, from 0.8 to
            // 1.0 for the first up to 1.1 to 1.3 for the last.
            for (int i = 0; i < 4; ++i) {
                targets[AUDIO_BUTTONS[i]]["translation"] =
                    slide(0.0, 0.01, -270 + 180.0 * i, 380, -270 + 180.0 * i, 380);
                targets[AUDIO_BUTTONS[i]]["scale"] = popIn(0.8 + 0.1 * i, 1.0 + 0.1 * i);
            }
            if (!scanned) {
                // Placed at a fixed point like the sound buttons. It begins to grow at 1.2, when
                // the last of those is halfway through its own span.
                targets[SCAN_BUTTON]["translation"] = slide(0.0, 0.01, 0, 250, 0, 250);
                targets[SCAN_BUTTON]["scale"] = popIn(1.2, 1.5);
            }
            return targets;
        };
        Elements children = {entity("shadow", {spriteComponent(prefix + "SHADOW")}),
                             entity("kart", {spriteComponent(prefix + "BODY")}),
                             entity("driver", {spriteComponent(prefix + "DRIVER")}),
                             entity("name", {spriteComponent(prefix + "NAME")})};
        for (int i = 0; i < 4; ++i) {
            children.push_back(entity(AUDIO_BUTTONS[i], {spriteComponent(AUDIO_SPRITES[i])}));
        }
        // Both actions share one set of children, so this button belongs to the bundle whichever
        // action plays, though just the unscanned one has targets for it.
        children.push_back(entity(SCAN_BUTTON, {spriteComponent("GARAGE_UI_DAZARIZI_BUTTON")}));
        // For a colour code "RED", say, this writes "RED_ANIM.anim.json" with the actions
        // "RED_SCANNED_ENTRY" and "RED_UNSCANNED_ENTRY".
        write(kart.colourCode + "_ANIM", "ui",
              animationDocument({{kart.colourCode + "_SCANNED_ENTRY", targetsFor(true)},
                                 {kart.colourCode + "_UNSCANNED_ENTRY", targetsFor(false)}}),
              std::move(children));
    }
}

void BundleGenerator::writeParticles() {
    // An effect's setting is the array [type, parameters]. The parameters are a bare number for
    // CONSTANT and an array of numbers for RANGE, CIRCLE_2D and POINT.
    const auto domain = [](const std::string& type, util::JSON parameters) {
        return util::JSON(Elements{util::JSON(type), std::move(parameters)});
    };
    const auto numbers = [](std::initializer_list<double> values) {
        Elements elements;
        for (const double value : values) {
            elements.emplace_back(value);
        }
        return util::JSON(std::move(elements));
    };
    // What every effect shares: two sprites picked at random, one emitter, particles that fade out.
    const auto effect = [&](const std::string& name, const char* firstSprite, const char* secondSprite) {
        // Returned by value for the caller to go on filling: the three effects below add their own
        // rate, limit, stop time, life time, velocity, sizes and gravity.
        util::JSON json = object();
        json["type"] = "ParticleEffect";
        json["name"] = name;
        json["sprites"] = util::JSON(Elements{util::JSON(firstSprite), util::JSON(secondSprite)});
        json["spriteAnimation"] = "RANDOM";
        json["shaderName"] = "ptc";
        json["emitterAmount"] = domain("CONSTANT", util::JSON(1));
        json["particleStartAlpha"] = domain("CONSTANT", util::JSON(1));
        json["particleEndAlpha"] = domain("CONSTANT", util::JSON(0));
        return json;
    };

    util::JSON event = effect("scoreevent", "PARTICLE_STAR", "PARTICLE_SPARK");
    event["emissionLimitKill"] = "OLDEST";
    // With the rate and the stop time in the same unit of time, 40 × 1.5 = 60 particles are
    // emitted, which stays under the limit of 80.
    event["emissionRate"] = domain("CONSTANT", util::JSON(40));
    event["emissionMaxParticles"] = domain("CONSTANT", util::JSON(80));
    event["emissionStopTime"] = domain("CONSTANT", util::JSON(1.5));
    event["particleLifeTime"] = domain("RANGE", numbers({0.4, 0.9}));
    event["particleStartVelocity"] = domain("CIRCLE_2D", numbers({0, 0, 60, 160}));
    event["particleStartSize"] = domain("RANGE", numbers({0.6, 1.0}));
    event["particleEndSize"] = domain("RANGE", numbers({0.1, 0.3}));
    event["particleGravity"] = domain("POINT", numbers({0, 120, 0}));
    writeJson("data/particles/scoreevent.json", event);

    util::JSON splash = effect("scoresplash", "PARTICLE_COIN", "PARTICLE_GLOW");
    splash["isRadial"] = true;
    // A short burst: 200 × 0.15 = 30 particles, exactly the limit set on the next line. Raising
    // the rate or the stop time alone would run into that limit.
    splash["emissionRate"] = domain("CONSTANT", util::JSON(200));
    splash["emissionMaxParticles"] = domain("CONSTANT", util::JSON(30));
    splash["emissionStopTime"] = domain("CONSTANT", util::JSON(0.15));
    splash["particleLifeTime"] = domain("RANGE", numbers({0.5, 0.8}));
    splash["particleStartVelocity"] = domain("CIRCLE_2D", numbers({0, 0, 150, 320}));
    splash["particleStartSize"] = domain("RANGE", numbers({0.8, 1.2}));
    splash["particleEndSize"] = domain("CONSTANT", util::JSON(0.2));
    splash["particleGravity"] = domain("POINT", numbers({0, 400, 0}));
    writeJson("data/particles/scoresplash.json", splash);

    // The sparks at the tip of the results screen's level gauge: they never stop while the gauge fills.
    util::JSON gauge = effect("levelgauge", "PARTICLE_SPARK", "PARTICLE_STAR");
    gauge["emissionLimitKill"] = "OLDEST";
    gauge["emissionRate"] = domain("CONSTANT", util::JSON(30));
    gauge["emissionMaxParticles"] = domain("CONSTANT", util::JSON(40));
    // The value -1 takes the place of an end time, so what bounds the number alive is the life
    // time: at most about 30 × 0.6 = 18, below the limit of 40.
    gauge["emissionStopTime"] = domain("CONSTANT", util::JSON(-1));
    gauge["particleLifeTime"] = domain("RANGE", numbers({0.3, 0.6}));
    gauge["particleStartVelocity"] = domain("CIRCLE_2D", numbers({0, 0, 40, 120}));
    gauge["particleStartSize"] = domain("RANGE", numbers({0.4, 0.8}));
    gauge["particleEndSize"] = domain("CONSTANT", util::JSON(0.1));
    gauge["particleGravity"] = domain("POINT", numbers({0, 80, 0}));
    writeJson("data/particles/levelgauge.json", gauge);
}

void BundleGenerator::writeRootResources() {
    Elements fonts;
    // Registers a file by its name without checking that it is there, so a name that Content lists
    // needs a font written under it, as writeFonts and AccountArt do for theirs.
    for (const std::string& name : Content::bitmapFonts()) {
        util::JSON font = object();
        font["id"] = name;
        font["type"] = "bitmap";
        font["filename"] = "data/fonts/" + name + ".dat";
        fonts.push_back(std::move(font));
    }
    // System fonts: the first face the machine offers, DejaVu Sans at the last.
    const std::pair<const char*, int> systemFonts[] = {
        {"FONT_SYSTEM_SMALL", 24}, {"FONT_SYSTEM", 32}, {"FONT_SYSTEM_BIG", 48}};
    // These entries list face names instead of a file, so they need nothing in "data/fonts". Apart
    // from their ids they differ in size alone.
    for (const auto& [name, size] : systemFonts) {
        util::JSON font = object();
        font["id"] = name;
        font["type"] = "system";
        font["size"] = size;
        font["color"] = util::JSON(Elements{util::JSON(255), util::JSON(255), util::JSON(255)});
        font["name"] = util::JSON(Elements{util::JSON("Helvetica Neue"), util::JSON("Helvetica"),
                                           util::JSON("Arial"), util::JSON("DejaVu Sans")});
        fonts.push_back(std::move(font));
    }
    util::JSON scope = object();
    scope["fonts"] = util::JSON(std::move(fonts));
    // The Transform is passed without data and so is written as its type alone; the font list,
    // bitmap fonts first, is the data of the ResourceScope.
    writeJson("data/rootresources.json", entity("app", {component("ecs::Transform"),
                                                        component("ecs::ResourceScope", std::move(scope))}));
}

void BundleGenerator::writeConfig() {
    // Adjacent literals join into one text, so each Lua line needs its own line break. The width
    // and height repeat the 1024 × 768 of the page backgrounds in writeSheets.
    writeText(m_options.output + "/config.lua", "-- Start-up settings of the application shell.\n"
                                                "name = \"dashmoor-companion\"\n"
                                                "width = 1024\n"
                                                "height = 768\n"
                                                "renderer = { \"gles2\" }\n"
                                                "framerate = 60\n");
    note("config.lua");
}

} // namespace bundlegen
