#pragma once

#include <string>
#include <vector>

namespace bundlegen {

/// The placeholder art of the cloud client's account screens: the sheet
/// "data/sheets/pc/ACCOUNT_SCREENS_1.sheet.json" (backgrounds, panels, buttons, text-field frames, the
/// validity icons "input_exclaim", "input_question_up" and "input_question_down", the tutorial pictures
/// "save_online", "qn_help_sync" and "powerup_help", the progress dots "dot-1" to "dot-6") and the screens'
/// two faces as bitmap fonts, "data/fonts/QuintrelText-Regular.dat" (DejaVu Sans) and
/// "data/fonts/Quintrel-Regular.dat" (DejaVu Sans Bold), each with its ".png".
class AccountArt {
public:
    /// Writes the files into the bundle folder `output`. @return their bundle-relative paths.
    /// @throws io::IOException or std::runtime_error as the sheet and font writers do.
    static std::vector<std::string> write(const std::string& output, const std::string& regularFont,
                                          const std::string& boldFont);
};

} // namespace bundlegen
