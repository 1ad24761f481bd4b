// The generator's content against the application's tables: the sound table, the kart, track and race-event
// tables and the splash screen's sheet list.

#include "Content.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using bundlegen::Content;

// Pins down the generator's tables with literal counts, orders and names, using nothing but
// bundlegen::Content. The clip names come through soundNames in table order; tests that only ask
// whether a clip exists copy them into a set first. Since the expected values are written out
// here, a deliberate change to a table needs the matching change in these tests.
std::vector<std::string> soundNames() {
    std::vector<std::string> names;
    for (const bundlegen::ClipRecipe& recipe : Content::sounds()) {
        names.push_back(recipe.name);
    }
    return names;
}

// A text shorter than the prefix gives false, as compare then works on the whole text and finds it
// unequal.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(BundleContent, TheSoundTableHasItsSevenGroupsInRegistrationOrder) {
    const std::vector<std::string> names = soundNames();
    // ASSERT, because the iterator arithmetic below, such as begin() + 13 and end() - 12, is valid
    // only for a list long enough.
    ASSERT_EQ(names.size(), 98u);
    // A set drops repeats, so its size equals the list's only when the names are all different.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 98u) << "no name twice";

    const std::vector<std::string> first = {"ambient_car_view", "ambient_main_view", "ambient_results_view",
                                            "ambient_win", "fx_button"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5), first);

    const std::vector<std::string> last = {"qyv_general_launch_fire",
                                           "qyv_music_win_race",
                                           "qyv_ui_back",
                                           "qyv_ui_disappear",
                                           "qyv_ui_dismiss",
                                           "qyv_ui_enter",
                                           "qyv_ui_forward",
                                           "qyv_ui_points_counter_loop",
                                           "qyv_ui_result_finish",
                                           "qyv_ui_tab_select",
                                           "qyv_ui_dazarizi_activate",
                                           "qyv_ui_dazarizi_enter"};
    // The last twelve are compared in their given order, which is not sorted: the two
    // "qyv_ui_dazarizi" names come after "qyv_ui_tab_select".
    EXPECT_EQ(std::vector<std::string>(names.end() - 12, names.end()), last);

    // Groups 3 to 6 run in byte order; group 2 (two characters' voices) stands ahead of that run.
    const std::vector<std::string> run(names.begin() + 13, names.end() - 12);
    EXPECT_TRUE(std::is_sorted(run.begin(), run.end()));
    EXPECT_EQ(run.size(), 12u + 24u + 21u + 16u);
    for (int i = 5; i < 13; ++i) {
        EXPECT_TRUE(startsWith(names[static_cast<std::size_t>(i)], "DSHM app_"))
            << names[static_cast<std::size_t>(i)];
    }

    std::vector<std::string> karts;
    // copy_if keeps the table order, so the fixed indices below test positions within the sorted
    // run.
    std::copy_if(names.begin(), names.end(), std::back_inserter(karts),
                 [](const std::string& name) { return startsWith(name, "DSHM app_kart_"); });
    ASSERT_EQ(karts.size(), 21u);
    EXPECT_EQ(karts.front(), "DSHM app_kart_drift_metal_01");
    EXPECT_EQ(karts[8], "DSHM app_kart_drift_rubber_05");
    EXPECT_EQ(karts[13], "DSHM app_kart_rolling_metal_loop01");
    EXPECT_EQ(karts.back(), "DSHM app_kart_rolling_wood_loop04");
}

TEST(BundleContent, TwelveCharactersEachHaveFourVoiceLinesAndAnAbility) {
    const std::vector<std::string> names = soundNames();
    // A set makes the 60 lookups (12 characters with one ability and four lines each) independent
    // of where the clips stand in the table.
    const std::set<std::string> all(names.begin(), names.end());
    ASSERT_EQ(Content::characters().size(), 12u);
    for (const std::string& word : Content::characters()) {
        EXPECT_TRUE(all.count("DSHM app_ability_" + word)) << word;
        for (const char* line : {"01", "02", "03", "04"}) {
            EXPECT_TRUE(all.count("DSHM app_" + word + "_" + line)) << word << line;
        }
    }
}

TEST(BundleContent, KartRowsFollowTheTableRules) {
    const auto& karts = Content::karts();
    ASSERT_EQ(karts.size(), 13u);
    const std::vector<std::string> names = soundNames();
    const std::set<std::string> sounds(names.begin(), names.end());
    std::vector<int> numbers;
    std::set<std::string> codes;
    std::set<std::string> voices;
    std::set<std::string> abilities;
    int borrowedAbilities = 0;
    for (std::size_t row = 0; row < karts.size(); ++row) {
        const bundlegen::KartContent& kart = karts[row];
        // Ids count from 1 while rows count from 0. The dot belongs to the prefix: without it row
        // 0 would also accept an id beginning with "10.".
        EXPECT_TRUE(startsWith(kart.id, std::to_string(row + 1) + ".")) << kart.id;
        numbers.push_back(kart.spriteNumber);
        codes.insert(kart.colourCode);
        voices.insert(kart.voiceCharacter);
        abilities.insert(kart.abilityCharacter);
        // Counts the karts whose ability clip belongs to another character than their voice.
        borrowedAbilities += kart.voiceCharacter != kart.abilityCharacter ? 1 : 0;
        EXPECT_TRUE(sounds.count("DSHM app_" + kart.voiceCharacter + "_01")) << kart.id;
        EXPECT_TRUE(sounds.count("DSHM app_ability_" + kart.abilityCharacter)) << kart.id;
        EXPECT_EQ(kart.animationFile(), "data/animations/pc/" + kart.colourCode + "_ANIM.anim.json");
        EXPECT_EQ(kart.sheetFile(), "data/sheets/pc/KART_" + kart.colourCode + "_1.sheet.json");
    }
    // The numbers are a permutation of 1 to 13 and are tied to the row order, so moving a row
    // fails here even if its id is renumbered.
    EXPECT_EQ(numbers, (std::vector<int>{6, 4, 5, 7, 1, 2, 10, 13, 11, 8, 9, 12, 3}));
    EXPECT_EQ(codes.size(), 13u);
    // Thirteen karts with twelve voices means that exactly one voice serves two karts.
    EXPECT_EQ(voices.size(), 12u);
    EXPECT_EQ(abilities.size(), 11u);
    EXPECT_EQ(borrowedAbilities, 2);
    EXPECT_TRUE(sounds.count("DSHM app_kart_rolling_wood_loop04"));
    EXPECT_TRUE(sounds.count("DSHM app_kart_drift_rubber_05"));

    ASSERT_EQ(Content::tracks().size(), 4u);
    int differingLogos = 0;
    for (const bundlegen::TrackContent& track : Content::tracks()) {
        // The garage and race sprites are named by word and the results logo by resultsWord, so a
        // track may carry two different words.
        differingLogos += track.word != track.resultsWord ? 1 : 0;
    }
    EXPECT_EQ(differingLogos, 1) << "one track's results logo has a word of its own";
}

TEST(BundleContent, TheSplashSheetsAreTheNineteenOfTheSplashScreen) {
    const std::vector<std::string> expected = {
        "ABOUT_SCREEN_1",   "BIG_FLAG_1",      "EVENT_POPUP_1",      "FADE_1",           "GARAGE_SCREEN_1",
        "GARAGE_SCREEN_2",  "GARAGE_SCREEN_3", "INFO_SCREEN_1",      "KART_ICONS_1",     "MAIN_SCREEN_1",
        "MAIN_SCREEN_2",    "MAIN_SCREEN_3",   "PARTICLE_EFFECTS_1", "POPUPS_1",         "RESULTS_SCREEN_1",
        "RESULTS_SCREEN_2", "KAVREL_SPLASH_1", "SPLASH_SCREEN_1",    "DAZARIZI_SCREEN_1"};
    // Order counts here as well, since whole vectors are compared.
    EXPECT_EQ(Content::splashSheets(), expected);
}

} // namespace
