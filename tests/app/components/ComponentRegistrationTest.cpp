// The application's component types: made by name from scene data, in a fixed identifier order.

#include "Components/ConsumeInput.h"
#include "Components/DropTarget.h"
#include "Components/Droppable.h"
#include "Components/DroppableSystem.h"
#include "Components/Qr.h"
#include "Components/QrSystem.h"
#include "Components/Registration.h"

#include <ecs/Host.h>
#include <ecs/TagSystem.h>
#include <gtest/gtest.h>
#include <util/JSON.h>

namespace {

TEST(ComponentRegistrationTest, EveryTypeIsMadeByNameAndTheSystemsFollowTheEngineInOrder) {
    // The names are only known to the factory once the types are registered, so this comes before
    // the first create().
    dmma::registerTypes();
    const char* const names[] = {"dmma::DroppableSystem", "dmma::Droppable", "dmma::DropTarget",
                                 "dmma::ConsumeInput",    "dmma::QrSystem",  "dmma::Qr"};
    for (const char* name : names) {
        const lang::Ptr<ecs::Component> made = ecs::host::getComponentFactory().create(name);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->type(), lang::Identifier(name)) << name;
    }
    // The order is read from the numeric value of the identifiers: the engine's tag system comes
    // first, then the drag system, then the QR system. Registering the types in another order
    // would change these numbers.
    EXPECT_LT(ecs::TagSystem::TYPE.get(), dmma::DroppableSystem::TYPE.get());
    EXPECT_LT(dmma::DroppableSystem::TYPE.get(), dmma::QrSystem::TYPE.get());
}

TEST(ComponentRegistrationTest, ScenePropertiesReadFromJSON) {
    const lang::Ptr<ecs::Component> droppable = ecs::host::getComponentFactory().create("dmma::Droppable");
    util::JSON data;
    data.parse(R"({"targetgroup":"karts","holder":"page"})");
    // The properties are read through the base class, as for a component known only by its name.
    // The casts further down hold because that name chose the concrete type.
    droppable->deserializeBase(data);
    const auto& read = static_cast<const dmma::Droppable&>(*droppable);
    EXPECT_EQ(read.targetGroup(), "karts");
    // The holder is optional, so its presence is asserted before it is dereferenced; a failure
    // here ends the test instead of reading an empty value.
    ASSERT_TRUE(read.holder());
    EXPECT_EQ(*read.holder(), "page");

    const lang::Ptr<ecs::Component> target = ecs::host::getComponentFactory().create("dmma::DropTarget");
    data.parse(R"({"group":"karts"})");
    target->deserializeBase(data);
    EXPECT_EQ(static_cast<const dmma::DropTarget&>(*target).group(), "karts");

    const lang::Ptr<ecs::Component> qr = ecs::host::getComponentFactory().create("dmma::Qr");
    data.parse(R"({"identify":true})");
    qr->deserializeBase(data);
    EXPECT_TRUE(static_cast<const dmma::Qr&>(*qr).identify());
}

} // namespace
