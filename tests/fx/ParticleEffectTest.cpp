#include <fx/ParticleEffect.h>
#include <fx/Registration.h>
#include <gtest/gtest.h>
#include <string>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>

namespace {

using fx::ParticleEffect;
using support::parsed;
using util::JSON;

TEST(ParticleEffectTest, KillAndAnimationTypesAreTheirNumbers) {
    const JSON numbers = parsed("[2,1,7]");
    ParticleEffect::KillType kill{};
    ParticleEffect::AnimType anim{};
    util::get(numbers[0], kill);
    util::get(numbers[1], anim);
    EXPECT_EQ(kill, ParticleEffect::KillType::RANDOM);
    EXPECT_EQ(anim, ParticleEffect::AnimType::LIFE);
    util::get(numbers[2], kill); // stored without a range check
    EXPECT_EQ(static_cast<int>(kill), 7);

    JSON target;
    util::set(target[0], ParticleEffect::AnimType::RANDOM);
    util::set(target[1], ParticleEffect::KillType::OLDEST);
    EXPECT_EQ(target.toString(), "[2,1]");

    EXPECT_THROW(util::get(parsed(R"(["LOOP"])")[0], anim), JSON::BadType);
}

TEST(ParticleEffectTest, TheLibraryRegistersBothConversions) {
    fx::detail::registerLibrary();
    util::JSONPropertyObject effect;
    util::fromJSON(effect, parsed(R"({"DynamicProperties":{
        "kill":{"type":"fx::ParticleEffect::KillType","data":1},
        "anim":{"type":"fx::ParticleEffect::AnimType","data":0}}})"));
    EXPECT_EQ(effect.getProperty<ParticleEffect::KillType>("kill").get(), ParticleEffect::KillType::OLDEST);
    EXPECT_EQ(effect.getProperty<ParticleEffect::AnimType>("anim").get(), ParticleEffect::AnimType::LOOP);
}

} // namespace
