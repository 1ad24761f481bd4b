// The splash screen: its picture in the first frame, "SKIP" in the second, the shared sheets on its way out.

#include "app/screens/ScreenFixture.h"

#include <dirent.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/resource/AssetManagers.h>
#include <ecs/resource/SpriteManager.h>
#include <game/Sprite.h>
#include <io/FileInputStream.h>
#include <screens/ScreenSupport.h>
#include <screens/SplashState.h>
#include <unistd.h>

namespace {

/// The name of the first sprite of a sheet of the generated bundle.
std::string firstSpriteOf(const std::string& sheet) {
    io::FileInputStream stream(apptest::generatedBundle(sheet));
    return util::toJSON(stream)["frames"][0]["filename"].getString();
}

class SplashScreenTest : public apptest::ScreenFixture {
protected:
    /// Links every entry of the folder `from` into the folder `to`, but those whose names start with
    /// `except`.
    static void linkEntries(const std::string& from, const std::string& to, const std::string& except) {
        DIR* folder = ::opendir(from.c_str());
        ASSERT_NE(folder, nullptr) << from;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name.rfind(except, 0) != 0) {
                EXPECT_EQ(::symlink((from + name).c_str(), (to + name).c_str()), 0) << name;
            }
        }
        ::closedir(folder);
    }

    /// Whether the scene root's scope finds a sprite of that name on a loaded sheet.
    static bool resolvesThroughTheSceneRoot(const std::string& sprite) {
        auto* scope = screens::componentOf<ecs::ResourceScope>(screens::sceneRoot());
        auto* sprites = static_cast<ecs::resource::SpriteManager*>(
            ecs::resource::findAssetManager(game::Sprite::assetType()));
        game::Sprite* found = scope ? scope->getSprite(sprite) : nullptr;
        return found && sprites && !sprites->isPlaceholder(*found);
    }

    /// A bundle made of links to the generated one, without the sheets whose names start with `leftOut`.
    void useBundleWithout(const std::string& leftOut) {
        const std::string data = apptest::generatedBundle("data/");
        ASSERT_EQ(::mkdir(bundle("data").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(bundle("data/sheets").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(bundle("data/sheets/pc").c_str(), 0700), 0);
        linkEntries(data, bundle("data/"), "sheets");
        linkEntries(data + "sheets/pc/", bundle("data/sheets/pc/"), leftOut);
        io::detail::setBundlePath(bundle(""));
    }
};

TEST_F(SplashScreenTest, TheFirstUpdateShowsThePictureAndTheSecondSkipsWhateverItsTime) {
    frames();
    SplashState* splash = Singleton<SplashState>::m_instance;
    ASSERT_NE(splash, nullptr);
    const auto* picture = screens::findComponent<ecs::Sprite>(splash->m_root, "splash_background");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->spriteName(), "SPLASH_BACKGROUND");
    EXPECT_EQ(states().queuedTargets().size(), 1u) << "nothing asked yet";
    EXPECT_GT(colourCount(), 1u) << "the picture is in the first drawn frame";
    capture("splash.png");

    frames(1, 0.0f);
    EXPECT_EQ(Singleton<SplashState>::m_instance, splash) << "the move waits for the next update";
    EXPECT_EQ(states().queuedTargets().size(), 2u);

    lang::Ptr<ecs::Entity> root = splash->m_root;
    frames();
    EXPECT_EQ(Singleton<SplashState>::m_instance, nullptr);
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(logCount(lang::log::PRIORITY_INFO, "", "< SplashState"), 1);
}

// A start decodes these while the GL driver loads: they must be the images the first frame loads.
TEST_F(SplashScreenTest, ItsFirstImagesAreTheImagesOfTheFirstFrame) {
    clearRecords();
    frames();
    std::vector<std::string> loaded;
    for (const lang::log::Event& record : m_log.records) {
        const std::string prefix = "Loading image " + apptest::generatedBundle("");
        if (record.tag == "GL" && record.message.rfind(prefix, 0) == 0) {
            loaded.push_back(record.message.substr(prefix.size(), record.message.find(':') - prefix.size()));
        }
    }
    EXPECT_EQ(SplashState::firstImages(), loaded);
    EXPECT_FALSE(loaded.empty());
}

// The last update decodes these ahead, one after the other: they must be the images its loads read, in their
// order, so that each load finds its image decoded and none is decoded for nothing.
TEST_F(SplashScreenTest, ItsSharedImagesAreTheImagesItsSheetLoadsReadInTheirOrder) {
    clearRecords();
    startOnMainScreen();
    std::vector<std::string> loaded;
    const std::string prefix = "Loading image " + apptest::generatedBundle("");
    for (const lang::log::Event& record : m_log.records) {
        if (record.message == "< SplashState") {
            break;
        }
        if (record.tag == "GL" && record.message.rfind(prefix, 0) == 0) {
            loaded.push_back(record.message.substr(prefix.size(), record.message.find(':') - prefix.size()));
        }
    }
    std::vector<std::string> expected = SplashState::firstImages();
    const std::vector<std::string> shared = SplashState::sharedImages();
    expected.insert(expected.end(), shared.begin(), shared.end());
    EXPECT_EQ(loaded, expected);
    EXPECT_FALSE(shared.empty());
}

TEST_F(SplashScreenTest, ItsSheetsStayWithTheSceneRootForTheRestOfTheRun) {
    const std::vector<std::string>& sheets = SplashState::sharedSheets();
    ASSERT_EQ(sheets.size(), 19u);
    for (const std::string& sheet : sheets) {
        EXPECT_FALSE(resolvesThroughTheSceneRoot(firstSpriteOf(sheet)))
            << sheet << " before the splash screen";
    }
    startOnMainScreen();
    request("SHOW_INFO");
    request("BACK");
    for (const std::string& sheet : sheets) {
        EXPECT_TRUE(resolvesThroughTheSceneRoot(firstSpriteOf(sheet))) << sheet;
    }
}

TEST_F(SplashScreenTest, ASheetThatDoesNotLoadIsLoggedAndTheSplashScreenStillEnds) {
    useBundleWithout("KAVREL_SPLASH_1");
    startOnMainScreen();
    int errors = 0;
    for (const lang::log::Event& record : m_log.records) {
        if (record.priority == lang::log::PRIORITY_ERROR && record.tag == "SplashState") {
            ++errors;
            EXPECT_EQ(
                record.message.rfind("Sheet data/sheets/pc/KAVREL_SPLASH_1.sheet.json did not load: ", 0), 0u)
                << record.message;
        }
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(resolvesThroughTheSceneRoot(firstSpriteOf("data/sheets/pc/DAZARIZI_SCREEN_1.sheet.json")))
        << "the sheets after the missing one still load";
}

} // namespace
