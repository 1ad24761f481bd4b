// Bundles and sprites: instantiating a 200-entity prefab, with and without overrides, against reading the
// same entity JSON straight into an entity; and the sprite manager's per-frame collect over 50 sheets of 100
// sprites, against a bare walk of as many records.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/resource/AssetManagers.h>
#include <ecs/resource/Bundle.h>
#include <ecs/resource/SheetLoaders.h>
#include <ecs/resource/SpriteManager.h>
#include <game/SheetLoader.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <util/JSON.h>

namespace {

using lang::Ptr;

// The root is counted, so the prefab's children run from e1 to e199. The aliases reach up to e150,
// so a count of 150 or less would leave some of them without a target.
constexpr int PREFAB_ENTITIES = 200;
constexpr int SHEETS = 50;
constexpr int SPRITES_PER_SHEET = 100;

/// A bundle folder under the temporary folder holding "prefab.json": a root and 199 children, each with a
/// transform and a tag, and 5 aliases on children's tags.
const std::string& prefabFolder() {
    // A static local, so the folder is written once per process, on the first call, and shared by
    // the three prefab benchmarks.
    static const std::string folder = [] {
        // mkdtemp overwrites the six X characters with the unique name, so this must be a writable
        // array and holds the real path afterwards.
        char pattern[] = "/tmp/zelmar-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            std::abort();
        }
        util::JSON prefab;
        prefab["name"] = "prefab";
        for (int i = 1; i <= 5; ++i) {
            // p1 points at the tag of e30, p2 at e60, and so on up to p5 at e150.
            prefab["props"]["p" + std::to_string(i)] = "e" + std::to_string(i * 30) + ".ecs::Tag.tag";
        }
        util::JSON entity;
        entity["comps"][0]["type"] = "ecs::Transform";
        entity["comps"][1]["type"] = "ecs::Tag";
        entity["comps"][1]["data"]["tag"] = "item";
        // The root takes the same two components; below, one `entity` value is reused for the
        // children and only its name changes between copies.
        prefab["comps"] = entity["comps"];
        for (int i = 1; i < PREFAB_ENTITIES; ++i) {
            entity["name"] = "e" + std::to_string(i);
            // Array index i - 1 keeps the list dense: e1 sits at 0 and e199 at 198.
            prefab["children"][static_cast<std::size_t>(i - 1)] = entity;
        }
        const std::string text = prefab.toString();
        const std::string path = std::string(pattern) + "/prefab.json";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        // Static because the exit handler is a plain function pointer and its lambda can't
        // capture. It's constructed before atexit is called, so it is still alive when the handler
        // runs.
        static std::string made = pattern;
        std::atexit([] {
            // The file goes first, since remove takes away a directory only when it is empty.
            std::remove((made + "/prefab.json").c_str());
            std::remove(made.c_str());
        });
        return made + "/";
    }();
    return folder;
}

Ptr<ecs::resource::Bundle> loadPrefab() {
    // The bundle path is process-wide state, set before the bundle is built because the bundle is
    // named by file name alone.
    io::detail::setBundlePath(prefabFolder());
    return new ecs::resource::Bundle(lang::Identifier("prefab.json"), nullptr);
}

void BM_ReadEntityJSON(benchmark::State& state) {
    const Ptr<ecs::resource::Bundle> bundle = loadPrefab();
    for (auto _ : state) {
        const Ptr<ecs::Entity> entity = new ecs::Entity;
        // Reads JSON the bundle already holds, so making the bundle stays outside the timing. The
        // entity's release at the end of each iteration is inside it, as in the two instantiate
        // benchmarks.
        entity->deserialize(bundle->json());
        benchmark::DoNotOptimize(entity.get());
    }
}
BENCHMARK(BM_ReadEntityJSON)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_Instantiate(benchmark::State& state) {
    const Ptr<ecs::resource::Bundle> bundle = loadPrefab();
    const util::JSON none;
    for (auto _ : state) {
        const Ptr<ecs::Entity> entity = bundle->instantiate("prefab", none);
        benchmark::DoNotOptimize(entity.get());
    }
}
BENCHMARK(BM_Instantiate)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_InstantiateWith5Overrides(benchmark::State& state) {
    const Ptr<ecs::resource::Bundle> bundle = loadPrefab();
    util::JSON overrides;
    for (int i = 1; i <= 5; ++i) {
        // The keys match the prefab's aliases p1 to p5, so each one replaces the tag "item" on one
        // child.
        overrides["p" + std::to_string(i)] = "changed";
    }
    for (auto _ : state) {
        const Ptr<ecs::Entity> entity = bundle->instantiate("prefab", overrides);
        benchmark::DoNotOptimize(entity.get());
    }
}
BENCHMARK(BM_InstantiateWith5Overrides)->Iterations(1000)->Unit(benchmark::kMicrosecond);

/// Sheets made in memory: "sheet<n>.json" holds the sprites "s<n>_0" ... "s<n>_99".
class MadeSheets : public game::SheetLoader {
public:
    Ptr<game::SpriteSheet> loadSheet(gr::Context*, const std::string& fileName) override {
        // Cuts "sheet" off the front and ".json" off the end, five characters each: "sheet12.json"
        // has 12 characters, so 2 are taken from position 5, giving "12". Other name shapes would
        // give wrong sprite ids.
        const std::string sheetNumber = fileName.substr(5, fileName.size() - 10);
        Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
        for (int i = 0; i < SPRITES_PER_SHEET; ++i) {
            sheet->createSprite("s" + sheetNumber + "_" + std::to_string(i), i, 0, 1, 1, 0, 0,
                                game::Sprite::ROTATION_NONE);
        }
        return sheet;
    }
    Ptr<game::SpriteSheet> loadSheet(gr::Context*, io::InputStream&, io::InputStream&) override {
        return nullptr;
    }
    void loadSheetClips(const std::string&, game::SpriteSheet&) override {}

protected:
    void readDescription(gr::Context*, io::InputStream&, game::SpriteSheet&, const std::string&) override {}

public:
    game::CompoSpriteSet* loadCompositeSet(const std::string&, const SheetMap&) override { return nullptr; }
    Ptr<util::JSON> loadCompositeInfo(const std::string&) override { return nullptr; }
};

void BM_SpriteManagerCollect(benchmark::State& state) {
    // Must come before the loads below, which depend on this loader for names ending in ".json".
    ecs::resource::setSheetLoader(".json", [] { return Ptr<game::SheetLoader>(new MadeSheets); });
    const Ptr<ecs::ResourceScope> scope = new ecs::ResourceScope;
    for (int n = 0; n < SHEETS; ++n) {
        scope->load<game::Sprite>("sheet" + std::to_string(n) + ".json");
    }
    // The cast is unchecked: it relies on the manager found for the sprite asset type being a
    // SpriteManager.
    auto* const manager = static_cast<ecs::resource::SpriteManager*>(
        ecs::resource::findAssetManager(game::Sprite::assetType()));
    // Expects exactly 50 sheets and 5000 records, so the timed work matches the item count
    // reported below. On a mismatch the benchmark reports an error and the timed loop doesn't run.
    if (manager->sheets().size() != SHEETS || manager->records().size() != SHEETS * SPRITES_PER_SHEET) {
        state.SkipWithError("sheets not loaded");
    }
    for (auto _ : state) {
        manager->collect();
    }
    state.SetItemsProcessed(state.iterations() * SHEETS * SPRITES_PER_SHEET);
}
BENCHMARK(BM_SpriteManagerCollect)->Unit(benchmark::kMicrosecond);

/// The peer: summing the use counts of as many records in an ordered map.
void BM_WalkRecords(benchmark::State& state) {
    // Keyed by the same ids as the made sprites, with default-constructed assets, so the walk
    // covers 5000 entries without any sheet being loaded.
    std::map<lang::Identifier, ecs::resource::Asset<game::Sprite>> records;
    for (int n = 0; n < SHEETS; ++n) {
        for (int i = 0; i < SPRITES_PER_SHEET; ++i) {
            records.emplace(lang::Identifier("s" + std::to_string(n) + "_" + std::to_string(i)),
                            ecs::resource::Asset<game::Sprite>());
        }
    }
    for (auto _ : state) {
        int total = 0;
        for (const auto& [id, record] : records) {
            total += record.useCount();
        }
        // Keeps the sum observable; otherwise the compiler could drop the whole walk.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SHEETS * SPRITES_PER_SHEET);
}
BENCHMARK(BM_WalkRecords)->Unit(benchmark::kMicrosecond);

} // namespace
