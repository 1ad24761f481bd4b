/*
 * Tests how asset managers are registered by type, and how scopes and the resource system use them
 * to load, count and release assets. A small manager with a public map stands in where the
 * registry and the use counts matter; the bundle tests write JSON files and load them through the
 * fixture's scope. A record is the shared unit: a scope's get or load leads to it, its use count
 * tells how many scopes hold it, and its object may be replaced while the record stays. Several
 * tests reset the host to see what outlives a resource system.
 */
#include "ResourceSupport.h"

#include <ecs/resource/AssetManagers.h>
#include <ecs/resource/Bundle.h>
#include <ecs/resource/BundleManager.h>
#include <ecs/resource/SpriteManager.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <support/LogCapture.h>

namespace {

using ecs::ResourceScope;
using ecs::ResourceSystem;
using ecs::resource::AssetBase;
using ecs::resource::Bundle;
using ecs::resource::BundleManager;
using lang::Identifier;
using lang::Ptr;

const auto ERROR = lang::log::PRIORITY_ERROR;

/// A manager that keeps one record per name and says so.
class CountingManager : public ecs::resource::Manager {
public:
    void load(ResourceScope&, const Identifier& name) override { records[name] = new AssetBase; }
    void unload(ResourceScope&, const Identifier&) override {}
    // The map owns the new record, so the raw pointer handed back stays valid until the entry is
    // replaced or erased.
    AssetBase* createPlaceholder(const Identifier& name) override {
        return (records[name] = new AssetBase).get();
    }
    AssetBase* find(const Identifier& name) override {
        const auto found = records.find(name);
        return found == records.end() ? nullptr : found->second.get();
    }
    std::map<Identifier, Ptr<AssetBase>> records;
};

class AssetManagers : public test::ResourceTest {
protected:
    // The cast is unchecked and relies on the library's own manager being registered for bundles,
    // which the first test confirms with a dynamic_cast.
    BundleManager& bundles() {
        return *static_cast<BundleManager*>(ecs::resource::findAssetManager(Bundle::assetType()));
    }
    static const Bundle* bundleOf(const AssetBase* record) {
        return record ? static_cast<const Bundle*>(record->object()) : nullptr;
    }
};

TEST_F(AssetManagers, TheLibraryRegistersBundlesAndSpritesAndALaterManagerForATypeReplacesTheFirst) {
    EXPECT_NE(dynamic_cast<BundleManager*>(ecs::resource::findAssetManager(Bundle::assetType())), nullptr);
    EXPECT_NE(dynamic_cast<ecs::resource::SpriteManager*>(
                  ecs::resource::findAssetManager(game::Sprite::assetType())),
              nullptr);
    const Identifier type("test::Replaced");
    const Ptr<CountingManager> first = new CountingManager, second = new CountingManager;
    support::LogCapture log;
    ecs::resource::registerAssetManager(type, first.get());
    ecs::resource::registerAssetManager(type, second.get());
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "resources", "Manager for type 'test::Replaced' replaced."),
              1);
    EXPECT_EQ(ecs::resource::findAssetManager(type), second.get());
    // The one reference left is the local Ptr, so the registry must have dropped its own when the
    // second manager came.
    EXPECT_EQ(first->referenceCount(), 1) << "the registry let the first one go";

    // A creator's manager replaces the plain one and, unlike it, is made anew for the next scene.
    ecs::resource::registerAssetManager(type,
                                        [] { return Ptr<ecs::resource::Manager>(new CountingManager); });
    ecs::resource::Manager* const created = ecs::resource::findAssetManager(type);
    // The local Ptr still keeps the second manager alive, so its address can't have been reused
    // and a different pointer does mean a different manager.
    EXPECT_NE(created, second.get());
    ecs::host::reset();
    // Just the type is checked here: the old manager may be gone by now, and a new one could be
    // given the same address.
    EXPECT_NE(dynamic_cast<CountingManager*>(ecs::resource::findAssetManager(type)), nullptr);
}

TEST_F(AssetManagers, ARefusedSecondResourceSystemLeavesTheManagersAsTheyAre) {
    write("a.json", R"({"name": "a"})");
    m_scope->load(Bundle::assetType(), "a.json");
    ecs::resource::Manager* const managers = ecs::resource::findAssetManager(Bundle::assetType());

    support::LogCapture log;
    // The temporary Ptr is the last owner of the refused system, which is therefore destroyed at
    // the end of this statement. The checks below thus cover its destruction as well as the
    // refusal.
    ecs::host::addSystem(ResourceSystem::TYPE, Ptr<ResourceSystem>(new ResourceSystem).get());
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "",
                  "System with a same name already exists, returning without modifying the existing system"),
        1);
    EXPECT_EQ(ecs::resource::findAssetManager(Bundle::assetType()), managers);
    // The same manager is not enough: the bundle loaded before must still be in it.
    EXPECT_NE(bundles().find(Identifier("a.json")), nullptr);
}

TEST_F(AssetManagers, UseCountsRiseOncePerScopeAndFallPerRelease) {
    const Identifier type("test::Counted");
    const Ptr<CountingManager> manager = new CountingManager;
    ecs::resource::registerAssetManager(type, manager.get());
    const Ptr<ResourceScope> other = new ResourceScope;

    AssetBase* const record = m_scope->get(type, Identifier("a"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(m_scope->get(type, Identifier("a")), record);
    // Two gets from one scope count as one use. The other scope raises the count to 2, and the
    // release on behalf of the first scope brings it back to 1.
    EXPECT_EQ(record->useCount(), 1);
    other->get(type, Identifier("a"));
    EXPECT_EQ(record->useCount(), 2);
    EXPECT_EQ(m_scope->assetReferences().count({type, Identifier("a")}), 1u);

    ResourceSystem::releaseAsset({type, Identifier("a")}, m_scope.get());
    EXPECT_EQ(record->useCount(), 1);
    support::LogCapture log;
    // No scope has asked for "b", so the manager has no record of it. The message names the type
    // and not the asset.
    ResourceSystem::releaseAsset({type, Identifier("b")}, m_scope.get());
    EXPECT_EQ(
        log.count(ERROR, "resources", "Attempt to release asset of type 'test::Counted' that doesn't exist."),
        1);
    manager->records.clear(); // the scopes release what is gone: logged, nothing breaks
}

TEST_F(AssetManagers, ATypeWithoutManagerIsLoggedAndChangesNothing) {
    const Identifier type("test::Unserved");
    support::LogCapture log;
    m_scope->load(type, "x");
    EXPECT_EQ(m_scope->get(type, Identifier("x")), nullptr);
    ResourceSystem::releaseAsset({type, Identifier("x")}, m_scope.get());
    EXPECT_EQ(log.count(ERROR, "resources", "Unsupported resource-type 'test::Unserved' requested as 'x'."),
              1);
    EXPECT_EQ(
        log.count(ERROR, "resources", "Attempt to release asset with unsupported type 'test::Unserved'"), 1);
    // Three calls leave two records: load and get together report the missing manager once, and
    // the release reports it in its own words.
    EXPECT_EQ(log.records.size(), 2u);
    EXPECT_TRUE(m_scope->assetReferences().empty());
}

TEST_F(AssetManagers, BundlesAreReadOnceAndFoundByFileAndByTheFirstName) {
    // Both files give the bundle the same name but different data, so a lookup by name has to
    // choose between two records.
    write("a.json", R"({"name": "dup", "comps": [{"type": "test::Recorder", "data": {"from": "a"}}]})");
    write("b.json", R"({"name": "dup", "comps": [{"type": "test::Recorder", "data": {"from": "b"}}]})");
    support::LogCapture log;
    m_scope->load(Bundle::assetType(), "a.json");
    const AssetBase* const first = bundles().find(Identifier("a.json"));
    m_scope->load(Bundle::assetType(), "a.json");
    // The same record after a second load shows that the file was not turned into a new one.
    EXPECT_EQ(bundles().find(Identifier("a.json")), first);
    m_scope->load(Bundle::assetType(), "b.json");
    // The expected text ends in a line break, which is part of the logged message and must be kept
    // for the match.
    EXPECT_EQ(log.count(ERROR, "BundleManager", "Duplicate bundle name \"dup\" in file \"b.json\".\n"), 1);
    // The name stays with the first file, while the second bundle can still be found by its file
    // name.
    EXPECT_EQ(bundles().find(Identifier("dup")), first);
    EXPECT_EQ(bundleOf(bundles().find(Identifier("b.json")))->file().text(), "b.json");
    EXPECT_EQ(bundles().find(Identifier("c.json")), nullptr);
    bundles().unload(*m_scope, Identifier("a.json"));
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "resources", "BundleManager::unload() not implemented."),
              1);
    // Unloading a bundle does no more than warn, so the record is still there afterwards.
    EXPECT_EQ(bundles().find(Identifier("a.json")), first);
}

TEST_F(AssetManagers, ALoadAfterAPlaceholderReplacesItAndKeepsItsUsers) {
    const Identifier file("late.json");
    // Asking for a bundle that has not been loaded makes a placeholder under the file's name and
    // counts this scope as its user.
    AssetBase* const record = m_scope->get(Bundle::assetType(), file);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(bundles().isPlaceholder(file));
    EXPECT_EQ(Ptr<ecs::Entity>(bundleOf(record)->instantiate("", util::JSON()))->name(),
              "UNNAMED_BUNDLE_PLACEHOLDER_ROOT");

    write("late.json", R"({"name": "late"})");
    m_scope->load(Bundle::assetType(), "late.json");
    EXPECT_FALSE(bundles().isPlaceholder(file));
    // The record itself is kept and just its object changes, so a pointer taken before the load
    // leads to the real bundle afterwards. The use count stays 1, because the same scope did both.
    EXPECT_EQ(bundles().find(file), record);
    EXPECT_EQ(record->useCount(), 1);
    EXPECT_EQ(Ptr<ecs::Entity>(bundleOf(record)->instantiate("", util::JSON()))->name(), "late");
    // The name "late" is known once the file has been read, and leads to the same record as the
    // file name.
    EXPECT_EQ(bundles().find(Identifier("late")), record);
}

TEST_F(AssetManagers, AFailedBundleLoadRecordsNothingAndALaterLoadTriesAgain) {
    EXPECT_THROW(m_scope->load(Bundle::assetType(), "soon.json"), io::IOException);
    // A record left behind by the failed load would make the next load take the file as already
    // read, and the bundle would never appear.
    EXPECT_EQ(bundles().find(Identifier("soon.json")), nullptr);
    write("soon.json", R"({"name": "soon"})");
    m_scope->load(Bundle::assetType(), "soon.json");
    EXPECT_NE(bundles().find(Identifier("soon.json")), nullptr);
}

TEST_F(AssetManagers, AResourceSystemMadeAfterAnotherWasDestroyedFindsFreshManagers) {
    write("a.json", R"({"name": "a"})");
    m_scope->load(Bundle::assetType(), "a.json");
    ecs::host::reset(); // drops the resource system

    { const Ptr<ResourceSystem> later = new ResourceSystem; }
    // A second system has come and gone by now, so the managers must be found again after two
    // destructions and not just after one.
    const Ptr<ResourceSystem> again = new ResourceSystem;
    ASSERT_NE(ecs::resource::findAssetManager(Bundle::assetType()), nullptr);
    ASSERT_NE(ecs::resource::findAssetManager(game::Sprite::assetType()), nullptr);
    // The manager is a fresh one: a bundle loaded under the first system is unknown to it.
    EXPECT_EQ(bundles().find(Identifier("a.json")), nullptr);
}

} // namespace
