/*
 * Creates each listed type through the component factory from its qualified name and checks that
 * the object reports the same name as its type.
 */
#include <ecs/Component.h>
#include <ecs/Host.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

namespace {

using lang::Ptr;

TEST(ComponentTypesTest, TheFactoryCreatesTheSceneSystemsAndComponentsByName) {
    for (const char* name :
         {"ecs::StateMachine", "ecs::AnimationSystem", "ecs::AudioSystem", "ecs::LayoutSystem",
          "ecs::StateMachineSystem", "ecs::InputSystem", "ecs::Sprite", "ecs::Input", "ecs::Clickable",
          "ecs::ImageButton", "ecs::ScaleButton", "ecs::Draggable", "ecs::Scrollable", "ecs::OBB2D",
          "ecs::Animation", "ecs::AudioListener", "ecs::AudioSource", "ecs::Label", "ecs::StretchBox"}) {
        const Ptr<ecs::Component> component = ecs::host::getComponentFactory().create(name);
        // Ends the test at a null result, because the next line dereferences it.
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->type().text(), name);
    }
}

} // namespace
