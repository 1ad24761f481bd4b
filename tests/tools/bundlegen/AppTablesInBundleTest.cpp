// The application's own content tables against the generator: every sound clip, sheet, animation and sprite
// name a kart, track or race-event record gives the screens is one the generator makes, and is in the bundle
// the build generated. Both sides spell the names out separately; this is what keeps them in step.

#include "Content.h"
#include "io/RootsFixture.h"

#include <core/GameApp.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <util/JSON.h>
#include <vector>

namespace {

// Checks that the application's records and the generator's tables agree, and that what they name
// exists in the bundle on disk. The fixture starts a GameApp on a test folder whose audio folder
// is a link into that bundle, and collects the generator's clip names. The tests take records from
// the application, look for their counterparts in bundlegen::Content, and hold the names against
// the bundle: clips as files, sprites as frame names out of the sheet descriptions, actions as
// keys of the animation documents.
const std::string BUNDLE_FOR_APP_TABLES = ZELMAR_BUNDLE_DIR;

// stat follows links, so a link to a file passes, while a folder of the same name or a missing
// path gives false.
bool isInGeneratedBundle(const std::string& bundlePath) {
    struct stat info {};
    return ::stat((BUNDLE_FOR_APP_TABLES + "/" + bundlePath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens the file by its full path, so it works without the engine's bundle path being set.
util::JSON generatedJson(const std::string& bundlePath) {
    io::FileInputStream in(BUNDLE_FOR_APP_TABLES + "/" + bundlePath);
    return util::toJSON(in);
}

/// The names of every sprite on the generated bundle's sheets.
std::set<std::string> generatedSpriteNames() {
    const std::string folder = "data/sheets/pc";
    std::set<std::string> names;
    DIR* dir = ::opendir((BUNDLE_FOR_APP_TABLES + "/" + folder).c_str());
    // A missing folder gives an empty set, which is why the callers assert that the set is not
    // empty before they look anything up in it.
    if (!dir) {
        return names;
    }
    const std::string suffix = ".sheet.json";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        // The length test comes first because the subtraction would wrap round on a shorter name;
        // it also drops "." and "..". "KART_ICONS_1.sheet.json" has 23 characters and the suffix
        // 11, so the comparison starts at 12.
        if (file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const util::JSON sheet = generatedJson(folder + "/" + file);
        for (const util::JSON& frame : sheet.getArray("frames")) {
            names.insert(frame.getString("filename"));
        }
    }
    ::closedir(dir);
    return names;
}

/// The action names of a generated animation document.
std::set<std::string> generatedAnimationActions(const std::string& bundlePath) {
    std::set<std::string> actions;
    const util::JSON document = generatedJson(bundlePath);
    for (const util::JSON& comp : document.getArray("comps")) {
        // Only the animation component holds actions; a document without one gives an empty set,
        // and each lookup in it then fails by name.
        if (comp.getString("type") == "ecs::Animation") {
            for (const auto& [action, body] : comp.get("data").getObject("actions")) {
                actions.insert(action);
            }
        }
    }
    return actions;
}

// Finds the generator's row by the application's kart id. The result is null when no row has that
// id, so it must be checked before use.
const bundlegen::KartContent* generatorKart(const std::string& id) {
    for (const bundlegen::KartContent& kart : bundlegen::Content::karts()) {
        if (kart.id == id) {
            return &kart;
        }
    }
    return nullptr;
}

class AppTablesInBundle : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        // The application registers its clips from the generated bundle's audio folder.
        ASSERT_EQ(::mkdir(bundle("data").c_str(), 0700), 0);
        // The link needs its parent folder, made just above, and must stand before the GameApp is
        // constructed.
        ASSERT_EQ(::symlink((BUNDLE_FOR_APP_TABLES + "/data/audio").c_str(), bundle("data/audio").c_str()),
                  0);
        m_app = std::make_unique<GameApp>(nullptr, nullptr);
        for (const bundlegen::ClipRecipe& recipe : bundlegen::Content::sounds()) {
            m_generatorSounds.insert(recipe.name);
        }
    }
    void TearDown() override { m_app.reset(); }

    /// Checks that the generator makes the clip and that its file is in the bundle.
    void expectClip(const std::string& name) const {
        EXPECT_TRUE(m_generatorSounds.count(name)) << name << " is not in the generator's sound table";
        EXPECT_TRUE(isInGeneratedBundle("data/audio/" + name + ".mp3")) << name;
    }

    std::unique_ptr<GameApp> m_app;
    // Filled once in SetUp, so that expectClip can look a name up without going through the
    // recipes each time.
    std::set<std::string> m_generatorSounds;
};

TEST_F(AppTablesInBundle, TheSoundTableIsTheGeneratorsInItsOrderAndEveryClipRegisters) {
    std::vector<std::string> generated;
    for (const bundlegen::ClipRecipe& recipe : bundlegen::Content::sounds()) {
        generated.push_back(recipe.name);
    }
    // Comparing vectors checks the order and any repeated name as well as the set of names.
    EXPECT_EQ(GameApp::soundClipNames(), generated);
    for (const std::string& name : GameApp::soundClipNames()) {
        EXPECT_NE(m_app->resources().getAudio(name), nullptr) << name;
    }
}

TEST_F(AppTablesInBundle, EveryKartClipIsGeneratedAndBundled) {
    // The fixed count keeps the test from passing on an empty table, where the loop below would
    // check nothing.
    ASSERT_EQ(m_app->getKartIds().size(), 13u);
    for (const std::string& id : m_app->getKartIds()) {
        SCOPED_TRACE(id);
        const KartDescription* kart = m_app->getDescription(id);
        ASSERT_NE(kart, nullptr);
        // An empty list would slip through the voice loop unnoticed, so it is refused first.
        ASSERT_FALSE(kart->voiceClipNames.empty());
        for (const std::string& voice : kart->voiceClipNames) {
            expectClip(voice);
        }
        expectClip(kart->abilityClipName);
        expectClip(kart->rollingClipName);
        expectClip(kart->driftClipName);
    }
}

TEST_F(AppTablesInBundle, EveryKartHasTheGeneratorsRowAndItsArtIsBundled) {
    const std::set<std::string> sprites = generatedSpriteNames();
    ASSERT_FALSE(sprites.empty()) << "no sheets in " << BUNDLE_FOR_APP_TABLES;
    // The loop runs over the application's ids and would not visit a kart that only the generator
    // has; the equal counts catch that one.
    EXPECT_EQ(m_app->getKartIds().size(), bundlegen::Content::karts().size());
    for (const std::string& id : m_app->getKartIds()) {
        SCOPED_TRACE(id);
        const KartDescription* kart = m_app->getDescription(id);
        ASSERT_NE(kart, nullptr);
        const bundlegen::KartContent* made = generatorKart(id);
        ASSERT_NE(made, nullptr) << "the generator has no kart of this id";
        // The generator builds its sprite and file names through methods, the application stores
        // them in its record. Comparing the results finds a difference in either spelling.
        EXPECT_EQ(made->colourCode, kart->colourCode);
        EXPECT_EQ(made->modelCode, kart->modelCode);
        EXPECT_EQ(made->kartSprite(), kart->kartSprite);
        EXPECT_EQ(made->animationFile(), kart->animationFile);
        EXPECT_EQ(made->sheetFile(), kart->sheetFile);

        EXPECT_TRUE(isInGeneratedBundle(kart->sheetFile)) << kart->sheetFile;
        // This one is an ASSERT because the next step opens and parses the file.
        ASSERT_TRUE(isInGeneratedBundle(kart->animationFile)) << kart->animationFile;
        const std::set<std::string> actions = generatedAnimationActions(kart->animationFile);
        for (const std::string& action :
             {kart->colourCode + "_SCANNED_ENTRY", kart->colourCode + "_UNSCANNED_ENTRY"}) {
            EXPECT_TRUE(actions.count(action)) << action;
        }
        // The screens show the kart sprite scanned or not, and the model code names the racer on the results.
        for (const std::string& sprite :
             {kart->iconSprite, kart->kartSprite + "_SCANNED", kart->kartSprite + "_UNSCANNED",
              "RESULTS_NAMES_BIG_" + kart->modelCode, "RESULTS_NAMES_SMALL_" + kart->modelCode}) {
            EXPECT_TRUE(sprites.count(sprite)) << sprite;
        }
    }
}

TEST_F(AppTablesInBundle, EveryTrackAndRaceEventSpriteIsBundled) {
    const std::set<std::string> sprites = generatedSpriteNames();
    ASSERT_FALSE(sprites.empty()) << "no sheets in " << BUNDLE_FOR_APP_TABLES;
    std::set<std::string> generatorTracks;
    for (const bundlegen::TrackContent& track : bundlegen::Content::tracks()) {
        generatorTracks.insert(track.id);
    }
    for (const std::string* id :
         {&GameApp::TRACK_CANYON, &GameApp::TRACK_GLACIER, &GameApp::TRACK_HARBOUR, &GameApp::TRACK_JUNGLE}) {
        // Adds the track's id to the failure messages below, which otherwise give only a sprite
        // name.
        SCOPED_TRACE(*id);
        EXPECT_TRUE(generatorTracks.count(*id));
        const TrackDescription* track = m_app->getTrackDescription(*id);
        ASSERT_NE(track, nullptr);
        for (const std::string& sprite : {track->garageSprite, track->raceSprite, track->resultsLogoSprite}) {
            EXPECT_TRUE(sprites.count(sprite)) << sprite;
        }
    }
    std::set<std::string> generatorEvents;
    for (const bundlegen::RaceEventContent& event : bundlegen::Content::raceEvents()) {
        generatorEvents.insert(event.type);
    }
    for (const std::string* type :
         {&GameApp::INCIDENT_DRIFTING, &GameApp::INCIDENT_BIG_AIR, &GameApp::INCIDENT_TAKE_OVER,
          &GameApp::INCIDENT_LOOSE_TIRE, &GameApp::INCIDENT_BOOST}) {
        SCOPED_TRACE(*type);
        // Looks the type up on the generator's side first, then asks the application for its
        // record, so a failure tells which of the two lacks it.
        EXPECT_TRUE(generatorEvents.count(*type));
        const IncidentDescription* incident = m_app->getIncidentDescription(*type);
        ASSERT_NE(incident, nullptr);
        EXPECT_TRUE(sprites.count(incident->logoSprite)) << incident->logoSprite;
    }
}

} // namespace
