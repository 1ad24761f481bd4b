/*
 * Feeds small effect descriptions, written as JSON text, to init and checks what reaches the
 * settings and the imp. A description goes through parsed into init, which fills the settings,
 * appends the sprites it looks up and rebuilds the emitters only once the keys have been read. The
 * tests look at both objects afterwards, because an init that throws can leave changed settings
 * next to an untouched emitter list.
 */
#include <fx/ParticleEffectImp.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <support/JSONText.h>
#include <util/JSON.h>

namespace {

using fx::ParticleEffect;
using fx::ParticleEffectImp;
using fx::ParticleSettings;
using support::parsed;

// Answers the sprites it holds and its placeholder for any other name.
class Scope : public fx::SpriteLookup {
public:
    // Never answers null: a name absent from the map gets the placeholder, and the scope's own
    // pointers go on holding the sprite that is handed out.
    game::Sprite* getSprite(const std::string& name) override {
        auto it = sprites.find(name);
        return it == sprites.end() ? placeholder.get() : it->second.get();
    }
    void add(const std::string& name) {
        sprites[name] = new game::Sprite(nullptr, name, 0, 0, 4, 4, 0, 0, game::Sprite::ROTATION_NONE);
    }
    lang::Ptr<game::Sprite> placeholder =
        new game::Sprite(nullptr, "placeholder", 0, 0, 1, 1, 0, 0, game::Sprite::ROTATION_NONE);
    std::map<std::string, lang::Ptr<game::Sprite>> sprites;
};

TEST(ParticleEffectFileTest, ModesAndDomainsAreApplied) {
    ParticleSettings s;
    ParticleEffectImp imp;
    Scope scope;
    scope.add("spark");
    // "missing" was not added to the scope, so two names still give two sprites, the second being
    // the placeholder. The RANGE entry lists 1, 2 and 3, of which parameters 0 and 1 are read back
    // below.
    imp.init(s, parsed(R"({"type":"ParticleEffect","name":"x","sprites":["spark","missing"],
        "spriteAnimation":"life","emissionLimitKill":"oldest","isRadial":true,"shaderName":"glow",
        "emitterAmount":["CONSTANT",3],"emissionRate":["RANGE",[1,2,3]],
        "particleStartColor":["POINT",[0.5,0.25,1]]})"),
             &scope);
    EXPECT_EQ(s.textureAnimation.get(), ParticleEffect::AnimType::LOOP) << "lower case is not LIFE";
    EXPECT_EQ(s.emissionLimitKill.get(), ParticleEffect::KillType::NONE) << "lower case is not OLDEST";
    EXPECT_TRUE(s.isRadial.get());
    EXPECT_EQ(s.shaderName.get(), "glow");
    EXPECT_EQ(s.emissionRate.get().getType(), math::Domain::RANGE);
    EXPECT_FLOAT_EQ(s.emissionRate.get().getParameter(0), 1);
    EXPECT_FLOAT_EQ(s.emissionRate.get().getParameter(1), 2);
    EXPECT_EQ(imp.emitters.size(), 3u) << "the emitters are rebuilt";
    ASSERT_EQ(imp.sprites.size(), 2u);
    EXPECT_EQ(imp.sprites[0], scope.sprites["spark"]);
    EXPECT_EQ(imp.sprites[1], scope.placeholder) << "an unknown name brings the placeholder";

    // Reuses the same settings and imp, so 2 sprites plus 1 make 3, and emissionRate, which this
    // text leaves out, is still the RANGE of the first one.
    imp.init(s,
             parsed(R"({"type":"ParticleEffect","name":"y","sprites":["spark"],"spriteAnimation":"RANDOM"})"),
             &scope);
    EXPECT_EQ(imp.sprites.size(), 3u) << "a second file appends its sprites";
    EXPECT_EQ(s.textureAnimation.get(), ParticleEffect::AnimType::RANDOM);
    EXPECT_EQ(s.emissionRate.get().getType(), math::Domain::RANGE) << "keys not named keep their values";
}

// Each entry lands in emissionStartTime next to a valid emitterAmount of 2. The amount is stored
// before init throws, while the rebuild is not reached and the emitter list stays empty.
TEST(ParticleEffectFileTest, BadEntriesAreRejectedAndEarlierKeysKept) {
    const char* const entries[] = {
        R"(["NONE",[1]])",     R"(["SPIRAL",[1]])",         R"(["RANGE"])", R"(["RANGE",[1]])", R"([])",
        R"(["CONSTANT","x"])", R"(["BOX_2D",[1,2,"3",4]])",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        ParticleSettings s;
        ParticleEffectImp imp;
        const std::string text = std::string(R"({"type":"ParticleEffect","name":"x","sprites":[],)") +
                                 R"("emitterAmount":["CONSTANT",2],"emissionStartTime":)" + entry + "}";
        // The sprite list is empty, so there is no name to look up and no scope is passed.
        EXPECT_ANY_THROW(imp.init(s, parsed(text), nullptr));
        EXPECT_FLOAT_EQ(s.emitterAmount.get().getParameter(0), 2) << "an earlier key keeps its value";
        EXPECT_TRUE(imp.emitters.empty()) << "the emitters are not rebuilt";
    }
}

// Catches by hand because the message itself is checked; FAIL ends the test if getDomain returns
// without throwing.
TEST(ParticleEffectFileTest, UnknownDomainNamesTheType) {
    try {
        fx::getDomain("SPIRAL", parsed("[1]"));
        FAIL();
    } catch (const lang::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid domain type (domain was SPIRAL)"), std::string::npos);
    }
}

// With another type the keys are skipped: the amount stays 1 instead of becoming 4, yet the
// rebuild still runs and gives one emitter. A description without a type throws.
TEST(ParticleEffectFileTest, OtherTypesOnlyRebuild) {
    ParticleSettings s;
    ParticleEffectImp imp;
    imp.init(s, parsed(R"({"type":"Other","name":"x","emitterAmount":["CONSTANT",4]})"), nullptr);
    EXPECT_FLOAT_EQ(s.emitterAmount.get().getParameter(0), 1);
    EXPECT_EQ(imp.emitters.size(), 1u);
    EXPECT_ANY_THROW(imp.init(s, parsed(R"({"name":"x"})"), nullptr));
}

} // namespace
