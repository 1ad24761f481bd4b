/*
 * Draws a fixed set of simple pictures, packs them into one sheet, turns two font files into
 * bitmap fonts and returns the bundle-relative paths of the results. A single Painter makes the
 * pictures, and a SheetWriter collects them by name until its write puts out the JSON and PNG
 * pair. The fonts follow, with one FontWriter per face. No state is kept between calls.
 */
#include "AccountArt.h"

#include "Canvas.h"
#include "FontWriter.h"
#include "Painter.h"
#include "SheetWriter.h"

namespace bundlegen {

namespace {

constexpr unsigned ACCOUNT_BACKGROUND = 0x1E2A3A;
constexpr unsigned ACCOUNT_PANEL = 0x34506E;
constexpr unsigned ACCOUNT_BUTTON = 0x2E9E5A;
constexpr unsigned ACCOUNT_FIELD = 0x101A26;
constexpr unsigned ACCOUNT_WARNING = 0xE0503A;
constexpr unsigned ACCOUNT_HELP = 0x3A8AE0;

} // namespace

std::vector<std::string> AccountArt::write(const std::string& output, const std::string& regularFont,
                                           const std::string& boldFont) {
    // The bold file serves twice: here for the words on the pictures, and below as the source of
    // the second face.
    Painter paint(boldFont);
    SheetWriter sheet;
    sheet.add("account_background", paint.background(1024, 768, ACCOUNT_BACKGROUND, ""));
    sheet.add("account_panel", paint.panel(600, 560, ACCOUNT_PANEL, ""));
    sheet.add("account_button", paint.button(260, 64, ACCOUNT_BUTTON, ""));
    sheet.add("account_button_small", paint.button(120, 56, ACCOUNT_PANEL, ""));
    sheet.add("account_field", paint.panel(440, 56, ACCOUNT_FIELD, ""));
    sheet.add("account_field_short", paint.panel(120, 56, ACCOUNT_FIELD, ""));
    sheet.add("input_exclaim", paint.disc(32, ACCOUNT_WARNING, "!"));
    sheet.add("input_question_up", paint.disc(32, ACCOUNT_HELP, "?"));
    sheet.add("input_question_down", paint.disc(32, ACCOUNT_PANEL, "?"));
    sheet.add("save_online", paint.panel(240, 180, ACCOUNT_HELP, "SAVE"));
    sheet.add("qn_help_sync", paint.panel(240, 180, ACCOUNT_HELP, "SYNC"));
    sheet.add("powerup_help", paint.panel(240, 180, ACCOUNT_HELP, "POWER"));
    // The dots grow by 4 a step, from 28 for "dot-1" to 48 for "dot-6".
    for (int dot = 1; dot <= 6; ++dot)
        sheet.add("dot-" + std::to_string(dot), paint.disc(24 + 4 * dot, ACCOUNT_BUTTON, ""));
    sheet.write(output + "/data/sheets/pc", "ACCOUNT_SCREENS_1.sheet.json", "ACCOUNT_SCREENS_1.png");

    // These paths repeat the names given to sheet.write, so a rename has to be made in both
    // places.
    std::vector<std::string> written = {"data/sheets/pc/ACCOUNT_SCREENS_1.sheet.json",
                                        "data/sheets/pc/ACCOUNT_SCREENS_1.png"};
    // Pointers to the caller's strings, so no path is copied.
    const std::pair<const char*, const std::string*> faces[] = {{"QuintrelText-Regular", &regularFont},
                                                                {"Quintrel-Regular", &boldFont}};
    for (const auto& [name, file] : faces) {
        FontWriter(*file, 28, FontWriter::textCodes()).write(output + "/data/fonts", name);
        written.push_back(std::string("data/fonts/") + name + ".dat");
        written.push_back(std::string("data/fonts/") + name + ".png");
    }
    return written;
}

} // namespace bundlegen
