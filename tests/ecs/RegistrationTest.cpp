/*
 * Checks that JSON becomes values of the ecs, game and fx types in two ways. A class with typed
 * properties fixes the target type at compile time, while an entry under "DynamicProperties" names
 * its type in the data. The second test calls `registerLibrary` before it reads such entries, so
 * that the type names can be resolved.
 */
#include <ecs/layout/Align.h>
#include <ecs/BoxDimension.h>
#include <ecs/Camera.h>
#include <ecs/Layout.h>
#include <ecs/Registration.h>
#include <fx/ParticleEffect.h>
#include <game/Anchor.h>
#include <gtest/gtest.h>
#include <string>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>

namespace {

using support::parsed;
using util::JSON;

/// A layout-like component with the scene properties of the ecs value types.
class Box : public util::JSONPropertyObject {
    ZELMAR_PROPERTY_TABLE(util::JSONPropertyObject)
public:
    Box() {
        // The key given here has to match the JSON exactly, and "scalemode" is all lower case
        // unlike the member. The members already exist when this body runs, though they are
        // declared below it.
        registerProperty("width", m_width);
        registerProperty("scalemode", m_scaleMode);
        registerProperty("mode", m_mode);
    }
    lang::Property<ecs::BoxDimension> m_width;
    lang::Property<ecs::Layout::ScaleMode> m_scaleMode;
    lang::Property<ecs::Align::Mode> m_mode;
};

TEST(RegistrationTest, ClassesFillPropertiesOfEveryEcsValueType) {
    Box box;
    // The percent sign picks the mode: "70%" gives 70 in PERCENTAGE, while the bare 70 in the next
    // test gives 70 in NUMBER.
    util::fromJSON(box, parsed(R"({"width":"70%","scalemode":"height","mode":"middle"})"));
    EXPECT_EQ(box.m_width.get(), ecs::BoxDimension(70, ecs::BoxDimension::Mode::PERCENTAGE));
    EXPECT_EQ(box.m_scaleMode.get(), ecs::Layout::ScaleMode::HEIGHT);
    EXPECT_EQ(box.m_mode.get(), ecs::Align::Mode::MIDDLE);
}

TEST(RegistrationTest, TheLibraryRegistersTheTypesOfGameFxAndEcs) {
    ecs::detail::registerLibrary();
    util::JSONPropertyObject object;
    // Enumerations come as numbers, such as 4 for MIDDLE and 2 for MATRIX, or as a word, such as
    // "height". The question mark in "game::Anchor?" marks the optional type, for which null means
    // no value.
    util::fromJSON(object, parsed(R"({"DynamicProperties":{
        "a":{"type":"ecs::Align::Mode","data":4},
        "b":{"type":"ecs::BoxDimension","data":70},
        "c":{"type":"ecs::Camera::ProjectionType","data":2},
        "d":{"type":"ecs::Layout::ScaleMode","data":"height"},
        "e":{"type":"game::Anchor","data":{"VAnchor":1,"HAnchor":2}},
        "f":{"type":"game::Anchor?","data":null},
        "g":{"type":"fx::ParticleEffect::KillType","data":1},
        "h":{"type":"fx::ParticleEffect::AnimType","data":2}}})"));
    EXPECT_EQ(object.getProperty<ecs::Align::Mode>("a").get(), ecs::Align::Mode::MIDDLE);
    EXPECT_EQ(object.getProperty<ecs::BoxDimension>("b").get(),
              ecs::BoxDimension(70, ecs::BoxDimension::Mode::NUMBER));
    EXPECT_EQ(object.getProperty<ecs::Camera::ProjectionType>("c").get(),
              ecs::Camera::ProjectionType::MATRIX);
    EXPECT_EQ(object.getProperty<ecs::Layout::ScaleMode>("d").get(), ecs::Layout::ScaleMode::HEIGHT);
    // The vertical value comes first in the constructor: VAnchor 1 and HAnchor 2 make Anchor(1,
    // 2).
    EXPECT_EQ(object.getProperty<game::Anchor>("e").get(), game::Anchor(1, 2));
    EXPECT_FALSE(object.getProperty<lang::optional<game::Anchor>>("f").get().has_value());
    EXPECT_EQ(object.getProperty<fx::ParticleEffect::KillType>("g").get(),
              fx::ParticleEffect::KillType::OLDEST);
    EXPECT_EQ(object.getProperty<fx::ParticleEffect::AnimType>("h").get(),
              fx::ParticleEffect::AnimType::RANDOM);
}

} // namespace
