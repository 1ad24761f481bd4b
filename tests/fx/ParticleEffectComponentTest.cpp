/*
 * Runs a particle effect as a component of a live scene and checks how it loads its file, finds
 * its sprites, is updated by its system and reports its box. The fixture writes a sprite sheet and
 * copies effect files into a temporary folder, and attach() then places an effect in the tree and
 * flushes the entity events, which is when the effect loads and joins its systems. Time passes
 * only through logic(), so particle counts follow from rate, seconds and number of emitters.
 * Changes to the tree need a flush before the effect sees them.
 */
#include "ecs/ResourceSupport.h"

#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/Transform.h>
#include <filesystem>
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectImp.h>
#include <fx/ParticleEffectSystem.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Ptr.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <set>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <util/JSON.h>
#include <vector>

namespace {

using fx::ParticleEffect;
using fx::ParticleEffectSystem;
using lang::Ptr;

/// A started scene whose root scope holds the sprites "spark", "ember" and "trail", with the effect files of
/// tests/data/fx/particles under "data/particles/" and both systems an effect joins.
class ParticleEffectComponentTest : public test::ResourceTest {
protected:
    // The base class comes first because it provides the folder and the scope used here. The
    // "data" folder is made explicitly since the copy creates its target folder but not that
    // folder's parents. Without options the copy takes the files of the source folder and skips
    // its subfolders.
    void SetUp() override {
        ResourceTest::SetUp();
        std::filesystem::create_directories(m_folder / "data");
        std::filesystem::copy(ZELMAR_TEST_DATA_DIR "/fx/particles", m_folder / "data/particles");
        write(
            "sparks.json",
            R"({"sprites": {"spark": [0, 0, 8, 8, 4, 4], "ember": [8, 0, 8, 8, 4, 4], "trail": [16, 0, 4, )"
            R"(16, 2, 8]}})");
        // All three sprites come from this one sheet, so effects that use them share one texture.
        m_scope->load<game::Sprite>("sparks.json");
    }

    // Both systems must be in the host before an effect is attached, or it would find nothing to
    // join.
    void addSystems() override {
        ResourceTest::addSystems();
        ecs::host::addSystem(ParticleEffectSystem::TYPE, new ParticleEffectSystem);
        ecs::host::addSystem(ecs::GraphicsSystem::TYPE, new ecs::GraphicsSystem);
    }

    /// A new effect naming `path`, on a new child entity of `parent` (the root by default), attached.
    Ptr<ParticleEffect> attach(const std::string& path, ecs::Entity* parent = nullptr) {
        Ptr<ParticleEffect> effect = new ParticleEffect;
        // The path is set while the effect is still on no entity, so the file is read on
        // attaching. On an attached effect, the same call with a new path loads at once.
        effect->setEffectData(path);
        Ptr<ecs::Entity> child = new ecs::Entity("fx");
        child->addComponent(effect.get());
        (parent ? parent : m_root.get())->addChild(child.get());
        // Attaching is reported through a queue. Without this flush the effect would be returned
        // with no emitters and no sprites.
        ecs::flushEntityEvents();
        return effect;
    }

    static ParticleEffectSystem& system() {
        // The cast relies on the host's key: the system stored under this type is the one added in
        // addSystems().
        return static_cast<ParticleEffectSystem&>(*ecs::host::getSystem(ParticleEffectSystem::TYPE));
    }

    /// One logic pass of the frame.
    static void logic(float dt) { system().call(ecs::System::UPDATE_LOGIC, dt); }

    // Sums over all emitters, so with the two of spark.json each emitter's particles count twice:
    // 5 in each give 10.
    static std::size_t particles(const ParticleEffect& effect) {
        std::size_t count = 0;
        for (const fx::EmitterData& e : effect.state().emitters)
            count += e.particles.size();
        return count;
    }
};

TEST_F(ParticleEffectComponentTest, AttachingLoadsTheFileAndJoinsBothSystems) {
    Ptr<ParticleEffect> effect = attach("data/particles/spark.json");
    const fx::ParticleEffectImp& state = effect->state();
    EXPECT_EQ(state.emitters.size(), 2u);
    ASSERT_EQ(state.sprites.size(), 2u);
    EXPECT_EQ(state.sprites[0], m_scope->getSprite("spark"));
    EXPECT_EQ(state.sprites[1], m_scope->getSprite("ember"));
    // The texture is taken from the sheet of the effect's sprites, which is the same for both of
    // them here.
    EXPECT_EQ(state.texture, state.sprites[1]->getSheet()->getImage()->getTexture());
    EXPECT_NE(state.texture, nullptr);

    // The name from the file is kept as a setting, yet it has no influence on the shader that
    // draws.
    EXPECT_EQ(effect->settings().shaderName.get(), "glow");
    EXPECT_EQ(effect->shaderName(), "ptc") << "particles are drawn with \"ptc\" whatever the file names";
    EXPECT_EQ(effect->getProperty<ParticleEffect::AnimType>("textureAnimation").get(),
              ParticleEffect::AnimType::LOOP);
    EXPECT_EQ(effect->getProperty<math::Domain>("particleStartColor").get().getType(), math::Domain::POINT);

    ASSERT_EQ(system().components().size(), 1u);
    EXPECT_EQ(system().components()[0].get(), effect.get());
    // An effect is in two systems at once: one updates it and the other has it drawn.
    EXPECT_EQ(effect->systems().at(ecs::GraphicsSystem::TYPE),
              ecs::host::getSystem(ecs::GraphicsSystem::TYPE));

    logic(0.5f);
    for (const fx::EmitterData& e : state.emitters) {
        // The file's rate is 10 a second, so half a second gives 5 particles in each emitter.
        ASSERT_EQ(e.particles.size(), 5u);
        EXPECT_FLOAT_EQ(e.particles[0].color.y, 0.25f);
    }
}

TEST_F(ParticleEffectComponentTest, TheFactoryAndThePropertyTableKnowTheComponent) {
    // Scene files name components by these strings, so a renamed class or a lost registration
    // shows up here.
    Ptr<ecs::Component> made = ecs::host::getComponentFactory().create("fx::ParticleEffect");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), ParticleEffect::TYPE);
    Ptr<ecs::Component> system = ecs::host::getComponentFactory().create("fx::ParticleEffectSystem");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->type(), ParticleEffectSystem::TYPE);

    const lang::PropertyObject::Table& table = made->getProperties();
    // The exact count catches a property that is added or dropped without a change to this test.
    EXPECT_EQ(table.size(), 35u) << "the renderable's two and the effect's 33";
    EXPECT_STREQ(table.at("effectData").typeName, "std::string");
    EXPECT_STREQ(table.at("emissionLimitKill").typeName, "fx::ParticleEffect::KillType");
    EXPECT_STREQ(table.at("particleWind").typeName, "math::Domain");
    EXPECT_STREQ(table.at("visible").typeName, "bool");

    // Scene data writes the enumerations as numbers and domains as {"type", "data"}.
    made->deserializeBase(support::parsed(R"({"textureAnimation": 2, "emissionLimitKill": 1,
        "emissionRate": {"type": 2, "data": [3, 4]}})"));
    auto& effect = static_cast<ParticleEffect&>(*made);
    EXPECT_EQ(effect.settings().textureAnimation.get(), ParticleEffect::AnimType::RANDOM);
    EXPECT_EQ(effect.settings().emissionLimitKill.get(), ParticleEffect::KillType::OLDEST);
    // In {"type": 2, "data": [3, 4]} the type selects a range and the data become its parameters,
    // so the parameter at index 1 is 4.
    EXPECT_EQ(effect.settings().emissionRate.get().getType(), math::Domain::RANGE);
    EXPECT_FLOAT_EQ(effect.settings().emissionRate.get().getParameter(1), 4);
}

TEST_F(ParticleEffectComponentTest, ASecondFileAppendsItsSpritesAndKeepsWhatItDoesNotName) {
    Ptr<ParticleEffect> effect = attach("data/particles/spark.json");
    logic(0.5f);
    // The effect is already attached, so this second file is loaded during the call, with no
    // flush.
    effect->setEffectData("data/particles/trail.json");
    const fx::ParticleEffectImp& state = effect->state();
    // The two sprites of the first file stay in front and the new one follows, so indexes already
    // in use keep their meaning.
    ASSERT_EQ(state.sprites.size(), 3u);
    EXPECT_EQ(state.sprites[0], m_scope->getSprite("spark"));
    EXPECT_EQ(state.sprites[2], m_scope->getSprite("trail"));
    EXPECT_EQ(effect->settings().emissionLimitKill.get(), ParticleEffect::KillType::OLDEST);
    EXPECT_FLOAT_EQ(effect->settings().emissionMaxParticles.get().getParameter(0), 50) << "not named: kept";
    EXPECT_EQ(state.emitters.size(), 2u);
    // The particles vanish within the call, before any further logic pass, because applying a file
    // resets the emitters.
    EXPECT_EQ(particles(*effect), 0u) << "the emitters are rebuilt";
}

TEST_F(ParticleEffectComponentTest, TheSamePathAgainDoesNotReload) {
    Ptr<ParticleEffect> effect = attach("data/particles/spark.json");
    logic(0.5f);
    // With the file gone, a second read would throw io::IOException, so a call that does not throw
    // has not touched the file.
    std::filesystem::remove(m_folder / "data/particles/spark.json");
    EXPECT_NO_THROW(effect->setEffectData("data/particles/spark.json"));
    EXPECT_EQ(particles(*effect), 10u) << "the emitters keep running";
    EXPECT_EQ(effect->state().sprites.size(), 2u);
}

TEST_F(ParticleEffectComponentTest, EmitterValuesWaitForResetWhileTheRateActsAtOnce) {
    Ptr<ParticleEffect> effect = attach("data/particles/spark.json");
    logic(0.5f);
    EXPECT_EQ(particles(*effect), 10u);
    effect->getProperty<math::Domain>("emissionRate").set(math::Domain::constant(40));
    logic(0.5f);
    // Rate 40 for 0.5 s gives 20 more in each of the two emitters: 10 + 40 = 50 in all.
    EXPECT_EQ(particles(*effect), 50u) << "the rate is read every frame";
    effect->getProperty<math::Domain>("emissionStopTime").set(math::Domain::constant(0));
    logic(0.5f);
    // Another 40 arrive as if the stop time were unchanged: each emitter copied it when it was
    // built. That makes 45 in each, still below the file's maximum of 50.
    EXPECT_EQ(particles(*effect), 90u) << "the stop time waits for reset";
    // The reset builds the emitters again from the current properties, which discards the 90
    // particles and brings in the stop time of 0.
    effect->reset();
    EXPECT_EQ(particles(*effect), 0u);
    logic(0.5f);
    EXPECT_EQ(particles(*effect), 0u) << "rebuilt emitters stop at once";
}

TEST_F(ParticleEffectComponentTest, FileFaultsPropagateAndKeepTheEffect) {
    Ptr<ParticleEffect> effect = attach("data/particles/spark.json");
    logic(0.5f);
    struct Case {
        const char* path;
        // Each row brings its own test of the exception's type, because the kinds differ and the
        // handler below sees a plain std::exception. The lambdas capture nothing, so they convert
        // to function pointers.
        bool (*expected)(const std::exception&);
    };
    const Case cases[] = {
        {"data/particles/missing.json",
         [](const std::exception& e) { return dynamic_cast<const io::IOException*>(&e) != nullptr; }},
        {"data/particles/truncated.json",
         [](const std::exception& e) { return dynamic_cast<const util::JSON::ParseError*>(&e) != nullptr; }},
        {"data/particles/untyped.json",
         [](const std::exception& e) { return dynamic_cast<const util::JSON::KeyNotFound*>(&e) != nullptr; }},
        {"../outside.json",
         [](const std::exception& e) { return dynamic_cast<const io::IOException*>(&e) != nullptr; }},
    };
    // The same effect goes through all cases without being repaired in between, so damage left by
    // one bad file would also show in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            effect->setEffectData(c.path);
            // Records a failure without leaving the loop, so the remaining paths are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.expected(e)) << e.what();
        }
        // The settings, the sprites and the running particles are checked separately, as a load
        // that failed halfway could have changed one and not the others.
        EXPECT_FLOAT_EQ(effect->settings().emitterAmount.get().getParameter(0), 2);
        EXPECT_EQ(effect->state().sprites.size(), 2u);
        EXPECT_EQ(particles(*effect), 10u) << "the emitters are not rebuilt";
    }
}

TEST_F(ParticleEffectComponentTest, NoPathOrNoScopeMeansNoEffect) {
    // An empty path means that there is no file to read, so attaching leaves the effect without
    // emitters and does not throw.
    Ptr<ParticleEffect> idle = attach("");
    EXPECT_TRUE(idle->state().emitters.empty());
    EXPECT_TRUE(idle->state().sprites.empty());

    m_root->removeComponent(m_scope.get());
    // The removal has to be delivered before the next attach, or the effect could still find the
    // scope.
    ecs::flushEntityEvents();
    // Capturing starts before the attach, which is when the warning is written.
    support::LogCapture log;
    Ptr<ParticleEffect> unscoped;
    ASSERT_NO_THROW(unscoped = attach("data/particles/spark.json"));
    ASSERT_TRUE(unscoped);
    EXPECT_TRUE(unscoped->state().sprites.empty());
    EXPECT_EQ(unscoped->state().texture, nullptr);
    EXPECT_EQ(unscoped->state().emitters.size(), 2u) << "the file's values still apply";
    // The file names two sprites but the warning comes once, for the file as a whole.
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "ParticleEffect",
                  "No resource scope for the sprites of \"data/particles/spark.json\": they are skipped"),
        1);
}

TEST_F(ParticleEffectComponentTest, TheNearestScopeProvidesTheSprites) {
    // root (scope) > page (scope) > panel > fx: the page's scope is the nearest one.
    Ptr<ecs::Entity> page = new ecs::Entity("page");
    Ptr<ecs::ResourceScope> pageScope = new ecs::ResourceScope;
    page->addComponent(pageScope.get());
    Ptr<ecs::Entity> panel = new ecs::Entity("panel");
    page->addChild(panel.get());
    m_root->addChild(page.get());
    ecs::flushEntityEvents();
    // The page's scope starts with no references, so those found at the end come from the effect
    // alone.
    ASSERT_TRUE(pageScope->assetReferences().empty());

    Ptr<ParticleEffect> effect = attach("data/particles/spark.json", panel.get());
    ASSERT_EQ(effect->state().sprites.size(), 2u);
    // The page's scope has loaded nothing itself, so the request goes on to the root's scope and
    // returns the very same sprite object.
    EXPECT_EQ(effect->state().sprites[0], m_scope->getSprite("spark"));
    const lang::Identifier sprite = game::Sprite::assetType();
    const std::set<ecs::ResourceScope::AssetRef> asked{{sprite, lang::Identifier("spark")},
                                                       {sprite, lang::Identifier("ember")}};
    EXPECT_EQ(pageScope->assetReferences(), asked) << "the page's scope uses the sprites it was asked for";
}

TEST_F(ParticleEffectComponentTest, TheSpritesOutliveTheirUnloadedSheet) {
    // A page loads its own sheet; its effect keeps drawing after the page's scope goes and the sheet is
    // unloaded.
    Ptr<ecs::Entity> page = new ecs::Entity("page");
    Ptr<ecs::ResourceScope> pageScope = new ecs::ResourceScope;
    page->addComponent(pageScope.get());
    m_root->addChild(page.get());
    ecs::flushEntityEvents();
    write("page.json", R"({"size": [32, 32], "sprites": {"flake": [0, 0, 6, 4, 3, 2]}})");
    // Only the page's scope uses this sheet, so the sheet has no user left once that scope is
    // gone.
    pageScope->load<game::Sprite>("page.json");
    // Effect files write a domain as a kind and its values, ["CONSTANT", 10], unlike scene data,
    // which uses numbered types.
    write("data/particles/flake.json", R"({"type": "ParticleEffect", "name": "flake", "sprites": ["flake"],
        "emissionRate": ["CONSTANT", 10], "emissionMaxParticles": ["CONSTANT", 10]})");
    Ptr<ParticleEffect> effect = attach("data/particles/flake.json", page.get());
    ASSERT_EQ(effect->state().sprites.size(), 1u);
    // A plain pointer for comparison: it holds no reference, so it is the effect that must keep
    // the texture alive.
    const gr::Texture* texture = effect->state().texture.get();
    ASSERT_NE(texture, nullptr);

    // Three steps let go of the scope: off the entity, out of the event queue, and out of the
    // local pointer. A reference left in any of them could keep the sheet in use.
    page->removeComponent(pageScope.get());
    ecs::flushEntityEvents();
    pageScope = nullptr;
    support::LogCapture log;
    resourceSystem()->call(ecs::System::UPDATE_LOGIC, 0.5f); // collects the sheet nobody uses
    // Makes sure that the unloading really took place; without it, the checks below could pass
    // with the sheet still loaded.
    ASSERT_EQ(log.count(lang::log::PRIORITY_INFO, "SpriteManager", "Unloading page.json"), 1);

    const game::Sprite& flake = *effect->state().sprites[0];
    EXPECT_EQ(flake.getName(), "flake");
    EXPECT_EQ(flake.getSheet(), nullptr) << "the sheet is gone, the sprite is not";
    // The effect holds the texture itself, so drawing does not need the way through the sprite's
    // sheet, which is now null.
    EXPECT_EQ(effect->state().texture.get(), texture);
    EXPECT_EQ(texture->width(), 32);
    logic(0.5f);
    std::vector<fx::VertexPTC> vertices;
    for (const fx::EmitterData& e : effect->state().emitters)
        effect->state().buildVertices(e, math::Transform(), gr::Rect(320, 480), vertices);
    // Rate 10 for 0.5 s gives 5 particles, each with two triangles and so 6 vertices.
    ASSERT_EQ(vertices.size(), 5u * 6u);
    // The first two vertices are the ends of a horizontal edge. Positions run over 2 units for the
    // 320 pixels of the width, so 6 pixels are 12 / 320 = 0.0375.
    EXPECT_NEAR(vertices[1].position[0] - vertices[0].position[0], 6 * 2.0f / 320, 1e-6) << "six pixels wide";
}

/// Writes "<name> <dt>" to a journal when it hears the system's update.
struct Listener {
    std::string name;
    // The journal is shared by the listeners and not owned, so it has to outlive their use; the
    // order of its entries is the order of the calls.
    std::vector<std::string>* journal;
    // std::to_string writes six decimals, so 0.25 appears as "0.250000".
    void heard(float dt) { journal->push_back(name + " " + std::to_string(dt)); }
};

TEST_F(ParticleEffectComponentTest, TheSystemUpdatesItsEffectsInOrderOnceEach) {
    logic(0.5f); // nothing joined: nothing happens

    std::vector<std::string> journal;
    Listener first{"first", &journal};
    Listener second{"second", &journal};
    Ptr<ParticleEffect> a = attach("data/particles/spark.json");
    Ptr<ParticleEffect> b = attach("data/particles/trail.json");
    a->registerHandler(ParticleEffectSystem::UPDATE, {&first, &Listener::heard});
    b->registerHandler(ParticleEffectSystem::UPDATE, {&second, &Listener::heard});
    logic(0.25f);
    // The order is that of attaching, and one entry for each listener means one update for each
    // effect in a pass.
    EXPECT_EQ(journal, (std::vector<std::string>{"first 0.250000", "second 0.250000"}));
    // 10 a second for 0.25 s is 2.5, of which only 2 whole particles appear in each emitter, so 4
    // in all.
    EXPECT_EQ(particles(*a), 4u) << "rate 10 for 0.25 s in two emitters";

    Ptr<test::Probe> probe = new test::Probe;
    // The system accepts the call but keeps only particle effects, so a foreign component is
    // ignored and not reported by an exception.
    system().add(probe.get());
    EXPECT_EQ(system().components().size(), 2u) << "other component types are not kept";
}

TEST_F(ParticleEffectComponentTest, TheBoxIsTheEntitysUnitSquareWhereverTheParticlesFly) {
    Ptr<ParticleEffect> loose = new ParticleEffect;
    math::OBB2D box;
    bool found = false;
    // Without an entity there is no transform to build a box from, so the call reports this
    // through `found`.
    loose->getOBB2D(&box, &found);
    EXPECT_FALSE(found) << "on no entity";

    Ptr<ParticleEffect> effect = attach("data/particles/spark.json");
    math::Transform placed;
    placed.setScale({200, 200});
    placed.setTranslation({30, 40});
    effect->getEntity()->setTransform(placed);
    ecs::flushEntityEvents();
    // The box is taken from the world transform, which still has its old value until this pass has
    // run.
    ecs::Transform::updateWorldTransforms(m_root.get());
    // A box drawn around particles flying at 500 units a second would leave the 200-unit square,
    // so it could not match the numbers below.
    effect->getProperty<math::Domain>("particleStartVelocity").set(math::Domain::constant(500));
    logic(1.0f);
    logic(1.0f);

    effect->getOBB2D(&box, &found);
    EXPECT_TRUE(found);
    // Extents are half sizes: the unit square scaled by 200 has extents of 100. It starts at the
    // entity's position and is not centred on it, so its middle is (30 + 100, 40 + 100).
    EXPECT_FLOAT_EQ(box.getExtents().x, 100);
    EXPECT_FLOAT_EQ(box.getExtents().y, 100);
    EXPECT_FLOAT_EQ(box.getTransform().getTranslation().x, 130);
    EXPECT_FLOAT_EQ(box.getTransform().getTranslation().y, 140);
    // The square runs from (30, 40) to (230, 240). The four points lie just inside and just
    // outside two opposite corners.
    EXPECT_TRUE(box.overlaps({30.5f, 40.5f}));
    EXPECT_TRUE(box.overlaps({229.5f, 239.5f}));
    EXPECT_FALSE(box.overlaps({29, 40}));
    EXPECT_FALSE(box.overlaps({231, 240}));
}

} // namespace
