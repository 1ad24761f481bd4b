/*
 * Tests lang::Factory, which maps a string key to a creator function and hands back what that
 * creator makes. Creators are registered for a reference-counted product and for a plain pointer,
 * so the null product is checked for both kinds. The last test registers one key twice and looks
 * at which creator answers.
 */
#include <gtest/gtest.h>
#include <lang/Factory.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace {

class Component : public lang::Object {
public:
    explicit Component(std::string text) : name(std::move(text)) {}
    std::string name;
};

lang::Ptr<Component> createSprite() {
    return new Component("sprite");
}
lang::Ptr<Component> createSpriteV2() {
    return new Component("sprite 2");
}

struct Timeline {
    int kind;
};
Timeline curve{1};
// Returns the same static object on each call, so a test can compare the product with its address.
Timeline* createCurve() {
    return &curve;
}

TEST(FactoryTest, CreatesThroughTheRegisteredCreator) {
    lang::Factory<lang::Ptr<Component>, std::string> factory;
    factory.registerCreator("ecs::Sprite", &createSprite);
    lang::Ptr<Component> made = factory.create("ecs::Sprite");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "sprite");
    EXPECT_NE(made, factory.create("ecs::Sprite")); // a new product each time
}

TEST(FactoryTest, UnknownKeyGivesTheNullProduct) {
    lang::Factory<lang::Ptr<Component>, std::string> components;
    components.registerCreator("ecs::Sprite", &createSprite);
    // One letter short of the registered key, so matching by prefix would be caught.
    EXPECT_FALSE(components.create("ecs::Sprit"));
    EXPECT_FALSE(components.create(""));

    lang::Factory<Timeline*, std::string> timelines;
    timelines.registerCreator("CurveFloat", &createCurve);
    EXPECT_EQ(timelines.create("CurveFloat"), &curve);
    EXPECT_EQ(timelines.create("DiscreteInt"), nullptr);
}

TEST(FactoryTest, LaterRegistrationReplacesTheEarlier) {
    lang::Factory<lang::Ptr<Component>, std::string> factory;
    factory.registerCreator("ecs::Sprite", &createSprite);
    factory.registerCreator("ecs::Sprite", &createSpriteV2);
    EXPECT_EQ(factory.create("ecs::Sprite")->name, "sprite 2");
}

} // namespace
