/*
 * Drives the sprite manager through resource scopes and checks three things: which sheets are
 * read, how many uses each sprite name has, and when a sheet is unloaded. Scopes add uses when
 * they load a sheet or ask for a sprite, and give them up when they are destroyed. A sheet without
 * users stays until the resource system's next logic update, so the tests alternate between
 * dropping scopes and calling collect(). The expected results are mostly log lines, which makes
 * message texts, tags and priorities part of what is tested.
 */
#include "ResourceSupport.h"

#include <array>
#include <ecs/resource/AssetManagers.h>
#include <ecs/resource/SpriteManager.h>
#include <game/SheetLoaderDAT.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::ResourceScope;
using ecs::resource::SpriteManager;
using lang::Identifier;
using lang::Ptr;
using Journal = std::vector<std::string>;

const auto INFO = lang::log::PRIORITY_INFO;
const auto SPRITE_MANAGER_ERROR = lang::log::PRIORITY_ERROR;

class SpriteAssets : public test::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // Entries three and four of each array are the size, the last two the pivot. The name "b"
        // is in both sheets on purpose, 8 wide here and 4 wide in more.json, so a width tells
        // which sheet a sprite came from.
        write("ui.json", R"({"sprites": {"a": [0, 0, 8, 8, 4, 4], "b": [8, 0, 8, 8, 0, 0]}})");
        write("more.json", R"({"sprites": {"b": [0, 8, 4, 4, 2, 2], "c": [0, 0, 2, 2, 1, 1]}})");
    }

    SpriteManager& sprites() {
        // The cast relies on the manager registered for game::Sprite being a SpriteManager, and
        // the result is dereferenced without a null check.
        return *static_cast<SpriteManager*>(ecs::resource::findAssetManager(game::Sprite::assetType()));
    }
    int uses(const char* name) {
        const ecs::resource::AssetBase* record = sprites().find(Identifier(name));
        // A missing record gives -100, so it can't be mistaken for a record that is still there
        // with a count of 0.
        return record ? record->useCount() : -100;
    }
    /// One frame's collect, with the "Unloading" lines it logged.
    Journal collect() {
        // The capture has to exist before the update runs, and it ends with this function, so each
        // call returns the lines of its own update only.
        support::LogCapture log;
        resourceSystem()->call(ecs::System::UPDATE_LOGIC, 0.016f);
        Journal lines;
        for (const lang::log::Event& record : log.records) {
            if (record.tag == "SpriteManager" && record.priority == INFO) {
                lines.push_back(record.message);
            }
        }
        return lines;
    }
    /// A detached entity named `name` carrying a new scope.
    static Ptr<ResourceScope> scopeOn(const Ptr<ecs::Entity>& entity) {
        Ptr<ResourceScope> scope = new ResourceScope;
        entity->addComponent(scope.get());
        return scope;
    }
};

TEST_F(SpriteAssets, ASheetOfTwoScopesIsReadOnceAndUnloadedAfterBothAreGone) {
    Ptr<ResourceScope> first = new ResourceScope;
    Ptr<ResourceScope> second = new ResourceScope;
    // One scope names the sheet in its data and the other loads it directly. Both routes must end
    // in the same single read and add one use per sprite, hence a count of 2 for "a" and for "b".
    first->deserialize(support::parsed(R"({"sheets": ["ui.json"]})"));
    second->load<game::Sprite>("ui.json");
    EXPECT_EQ(test::sheetReads(), Journal{"ui.json"});
    EXPECT_EQ(uses("a"), 2);
    EXPECT_EQ(uses("b"), 2);
    EXPECT_EQ(first->getSprite("a")->getPivotX(), 4);

    EXPECT_EQ(collect(), Journal{});
    // Dropping the last Ptr destroys the scope and takes back its uses. The second scope still
    // holds one use of each sprite, so this collect must unload nothing.
    first = nullptr;
    EXPECT_EQ(collect(), Journal{});
    second = nullptr;
    EXPECT_EQ(collect(), Journal{"Unloading ui.json"});
    EXPECT_TRUE(sprites().sheets().empty());
    EXPECT_EQ(sprites().find(Identifier("a")), nullptr);
    EXPECT_EQ(collect(), Journal{});
}

TEST_F(SpriteAssets, ASheetNobodyUsesGoesAtTheNextCollect) {
    Ptr<ResourceScope> scope = new ResourceScope;
    scope->load<game::Sprite>("ui.json");
    // The uses are given back directly, not by destroying the scope, so the sheet becomes unused
    // while the scope that loaded it is still alive.
    ecs::ResourceSystem::releaseAsset({game::Sprite::assetType(), Identifier("a")}, scope.get());
    ecs::ResourceSystem::releaseAsset({game::Sprite::assetType(), Identifier("b")}, scope.get());
    EXPECT_EQ(collect(), Journal{"Unloading ui.json"});
    scope->unref({game::Sprite::assetType(), Identifier("a")});
    scope->unref({game::Sprite::assetType(), Identifier("b")});
}

// A lookup that finds nothing still returns a usable sprite: it carries the requested name, is 16
// x 16 with its pivot in the middle, and belongs to the shared missing sheet. Collecting must not
// log an unload for that sheet.
TEST_F(SpriteAssets, AnUnknownNameGetsTheCheckerPlaceholder) {
    game::Sprite* const ghost = m_scope->getSprite("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->getName(), "ghost");
    EXPECT_EQ(
        (std::array<int, 4>{ghost->getWidth(), ghost->getHeight(), ghost->getPivotX(), ghost->getPivotY()}),
        (std::array<int, 4>{16, 16, 8, 8}));
    EXPECT_EQ(ghost->getSheet(), sprites().getMissingSheet());
    EXPECT_EQ(collect(), Journal{});

    const auto* image = static_cast<test::PixelImage*>(ghost->getSheet()->getImage());
    ASSERT_NE(image, nullptr);
    // A row is 16 pixels of 4 bytes, so 64 bytes, and 16 rows make 1024.
    EXPECT_EQ(image->pitch, 64);
    ASSERT_EQ(image->pixels.size(), 1024u);
    struct Pixel {
        int x, y;
        std::array<int, 4> bytes;
    };
    const Pixel cases[] = {
        {0, 0, {0x00, 0xFF, 0x00, 0x7F}},   {1, 1, {0x00, 0xFF, 0x00, 0x7F}},
        {15, 0, {0x00, 0xFF, 0xFF, 0x7F}},  {0, 15, {0xFF, 0x00, 0xFF, 0x7F}},
        {14, 14, {0xFF, 0xFF, 0xFF, 0x7F}}, {2, 0, {0x55, 0x55, 0xAA, 0x7F}},
        {0, 13, {0xAA, 0x55, 0x55, 0x7F}},  {4, 1, {0xAA, 0x55, 0x55, 0x7F}},
        {3, 3, {0xAA, 0x55, 0x55, 0x7F}},   {13, 15, {0x55, 0x55, 0xAA, 0x7F}},
        {9, 4, {0xAA, 0x55, 0x55, 0x7F}},
    };
    for (const Pixel& p : cases) {
        // Row offset plus column offset: pixel (9, 4) starts at byte 4 * 64 + 9 * 4 = 292.
        const std::size_t at = static_cast<std::size_t>(p.y * 64 + p.x * 4);
        const std::array<int, 4> found{image->pixels[at], image->pixels[at + 1], image->pixels[at + 2],
                                       image->pixels[at + 3]};
        EXPECT_EQ(found, p.bytes) << p.x << "," << p.y;
    }
}

TEST_F(SpriteAssets, ARealSpriteTakesOverAPlaceholderAndItsUsers) {
    Ptr<ResourceScope> early = new ResourceScope;
    // Nothing has loaded "c" yet, so this scope gets a placeholder and is counted as a user of
    // that name.
    early->getSprite("c");
    const Ptr<ecs::Entity> page = new ecs::Entity("page");
    // The scope sits on an entity because the expected message names the entity it is attached to.
    Ptr<ResourceScope> loader = scopeOn(page);
    support::LogCapture log;
    loader->load<game::Sprite>("more.json");
    EXPECT_EQ(
        log.count(SPRITE_MANAGER_ERROR, "SpriteManager",
                  "Scope attached to \"page\" is trying to load sprite \"c\" but it has already been loaded "
                  "by:"),
        1);
    EXPECT_EQ(early->getSprite("c")->getWidth(), 2);
    // One use carried over from the placeholder's user plus one from the loading scope.
    EXPECT_EQ(uses("c"), 2);

    early = nullptr;
    EXPECT_EQ(collect(), Journal{}); // the loader still uses the sheet
    // The scope is taken off the entity and the local Ptr is cleared. The sheet must go at the
    // collect that follows both.
    page->removeComponent(loader.get());
    loader = nullptr;
    EXPECT_EQ(collect(), Journal{"Unloading more.json"});
}

TEST_F(SpriteAssets, ASpriteNameOfTwoSheetsKeepsConsistentCounts) {
    Ptr<ResourceScope> first = new ResourceScope;
    Ptr<ResourceScope> second = new ResourceScope;
    first->load<game::Sprite>("ui.json");
    support::LogCapture log;
    second->load<game::Sprite>("more.json");
    // This scope is on no entity, so the message shows "<deserializing>" in place of an entity
    // name. Only "b" clashes, so there is exactly one such error.
    EXPECT_EQ(
        log.count(SPRITE_MANAGER_ERROR, "SpriteManager",
                  "Scope attached to \"<deserializing>\" is trying to load sprite \"b\" but it has already "
                  "been loaded by:"),
        1);
    game::Sprite* const b = first->getSprite("b");
    EXPECT_EQ(b->getWidth(), 4); // the later sheet's
    // Each scope holds one use of the name, although the sprite behind it has changed; asking for
    // it again through getSprite() adds none.
    EXPECT_EQ(uses("b"), 2);

    first = nullptr;
    // "b" still has a user here, but it now belongs to more.json, so that use must not keep
    // ui.json loaded.
    EXPECT_EQ(collect(), Journal{"Unloading ui.json"});
    EXPECT_EQ(sprites().find(Identifier("b"))->object(), b); // the later sheet keeps its name
    EXPECT_EQ(uses("b"), 1);
    second = nullptr;
    // The record outlives its last user with a count of 0 and is removed by the collect below.
    EXPECT_EQ(uses("b"), 0);
    EXPECT_EQ(collect(), Journal{"Unloading more.json"});
    EXPECT_TRUE(sprites().records().empty());
}

TEST_F(SpriteAssets, OnlyDatAndJsonSheetsHaveALoader) {
    const std::pair<const char*, const char*> cases[] = {
        {"ui.png", "Unsupported sprite sheet file \"ui.png\": the extension must be \".dat\" or \".json\""},
        {"ui.JSON", "Unsupported sprite sheet file \"ui.JSON\": the extension must be \".dat\" or \".json\""},
        {"ui", "Unsupported sprite sheet file \"ui\": the extension must be \".dat\" or \".json\""},
        {"ui.dat", "No sheet loader is set for \"ui.dat\""},
    };
    // An empty loader makes "ui.dat" pass the extension check and fail at the next step, which has
    // its own message. "ui.JSON" shows that the extension is compared with case.
    ecs::resource::setSheetLoader(".dat", {});
    for (const auto& [file, message] : cases) {
        try {
            m_scope->load<game::Sprite>(file);
            // This records the failure without leaving the test, so the remaining cases run and
            // the ".dat" loader is put back below.
            ADD_FAILURE() << file << " loaded";
        } catch (const lang::Exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    ecs::resource::setSheetLoader(".dat",
                                  [] { return lang::Ptr<game::SheetLoader>(new game::SheetLoaderDAT); });
    EXPECT_TRUE(sprites().sheets().empty());
}

// The file doesn't exist at the first attempt. If the failed load left an entry in the sheet
// table, the second load could take the sheet for loaded and never read the file.
TEST_F(SpriteAssets, AFailedSheetLoadRecordsNothingAndALaterLoadReadsIt) {
    EXPECT_THROW(m_scope->load<game::Sprite>("later.json"), io::IOException);
    EXPECT_TRUE(sprites().sheets().empty());
    write("later.json", R"({"sprites": {"l": [0, 0, 1, 1, 0, 0]}})");
    m_scope->load<game::Sprite>("later.json");
    EXPECT_EQ(m_scope->getSprite("l")->getSheet(), sprites().sheets().at(Identifier("later.json")).get());
}

TEST_F(SpriteAssets, UnloadReleasesTheScopesSpritesAndDropsTheSheet) {
    Ptr<ResourceScope> other = new ResourceScope;
    other->load<game::Sprite>("ui.json");
    m_scope->load<game::Sprite>("ui.json");
    // An explicit unload drops the sheet at once, without a collect, even though another scope
    // still uses its sprites.
    sprites().unload(*m_scope, Identifier("ui.json"));
    EXPECT_TRUE(m_scope->assetReferences().empty());
    EXPECT_TRUE(sprites().sheets().empty());
    EXPECT_EQ(sprites().find(Identifier("a")), nullptr);
    support::LogCapture log;
    other = nullptr; // its records are gone: logged, not broken
    // One error for each of the two sprites the other scope still refers to, "a" and "b".
    EXPECT_EQ(log.count(SPRITE_MANAGER_ERROR, "resources",
                        "Attempt to release asset of type 'game::Sprite' that doesn't exist."),
              2);
}

} // namespace
