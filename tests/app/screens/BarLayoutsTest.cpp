// The layouts of the vote and race bars and of the race-event popups hold the entities and components the
// bars bind by name.

#include "Components/DropTarget.h"
#include "Components/Registration.h"
#include "app/AppFixture.h"

#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/resource/Bundle.h>
#include <ecs/ui/Label.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <vector>

namespace {

// Builds layouts from the generated bundle and checks the resulting entity trees, without starting
// the program or any screen. The fixture's set-up registers the component types and points the
// bundle path at the generated files, and both tests rely on that when they instantiate a layout.
// Each check makes its own bundle and instance, so no row depends on what an earlier one left
// behind.
class BarLayoutsTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        dmma::registerTypes();
        io::detail::setBundlePath(apptest::generatedBundle(""));
    }
};

TEST_F(BarLayoutsTest, EveryEntityABarBindsIsThereWithItsComponents) {
    // One row names an entity and the component types it must carry; further components on it do
    // not fail the test. The pointers refer to the types' own TYPE objects, which the row does not
    // own.
    struct Case {
        const char* bundle;
        const char* entity;
        std::vector<const ecs::TypeIdentifier*> components;
    };
    const Case cases[] = {
        {"data/layouts/main_vote.json", "slot01", {&ecs::Sprite::TYPE, &dmma::DropTarget::TYPE}},
        {"data/layouts/main_vote.json", "slot02", {&ecs::Sprite::TYPE, &dmma::DropTarget::TYPE}},
        {"data/layouts/main_vote.json", "slot03", {&ecs::Sprite::TYPE, &dmma::DropTarget::TYPE}},
        {"data/layouts/main_vote.json", "btnSubmit", {&ecs::Clickable::TYPE}},
        {"data/layouts/main_race.json", "countdown", {&ecs::Label::TYPE}},
        {"data/layouts/dialog_incident.json", "points", {&ecs::Label::TYPE}},
        {"data/layouts/dialog_incident.json", "heading", {&ecs::Label::TYPE}},
        {"data/layouts/dialog_incident.json", "incidentIcon", {&ecs::Sprite::TYPE}},
        {"data/layouts/dialog_incident.json", "kartIcon", {&ecs::Sprite::TYPE}},
        {"data/layouts/dialog_incident.json", "subheading", {&ecs::Label::TYPE}},
        {"data/layouts/dialog_incident.json", "timeLeft", {&ecs::Label::TYPE}},
        {"data/layouts/dialog_incident.json", "action", {&ecs::Clickable::TYPE, &ecs::Sprite::TYPE}},
        {"data/layouts/dialog_incident.json", "cancel", {&ecs::Clickable::TYPE}},
        {"data/layouts/dialog_incident_success.json", "action", {&ecs::Clickable::TYPE}},
        {"data/layouts/dialog_incident_success.json", "incidentIcon", {&ecs::Sprite::TYPE}},
        {"data/layouts/dialog_incident_success.json", "pointsLabel", {&ecs::Label::TYPE}},
    };
    for (const Case& c : cases) {
        // The rows share the assertions below, so the trace tells which one failed, for example
        // "data/layouts/main_vote.json slot01".
        SCOPED_TRACE(std::string(c.bundle) + " " + c.entity);
        const lang::Ptr<ecs::resource::Bundle> bundle =
            new ecs::resource::Bundle(lang::Identifier(c.bundle), nullptr);
        const lang::Ptr<ecs::Entity> instance =
            bundle->instantiate("UNNAMED_BUNDLE_INSTANCE_ROOT", util::JSON());
        ecs::Entity* entity = instance->findEntityByName(c.entity);
        // Guards the dereference below, and ends the whole test: rows after a missing entity go
        // unchecked. A missing component is only an EXPECT, so the remaining types and rows are
        // still tried.
        ASSERT_NE(entity, nullptr);
        for (const ecs::TypeIdentifier* type : c.components) {
            EXPECT_NE(entity->findComponent(*type), nullptr) << type->name();
        }
    }
}

TEST_F(BarLayoutsTest, ThePopupsHaveALayerOfTheirOwnForTheirPlaceInTheStack) {
    for (const char* file :
         {"data/layouts/dialog_incident.json", "data/layouts/dialog_incident_success.json"}) {
        SCOPED_TRACE(file);
        const lang::Ptr<ecs::resource::Bundle> bundle =
            new ecs::resource::Bundle(lang::Identifier(file), nullptr);
        const lang::Ptr<ecs::Entity> popup = bundle->instantiate("Popup", util::JSON());
        // The cast itself checks nothing; the lookup by Layer::TYPE is what justifies it. A null
        // result stays null through the cast, so the assertion below still catches a popup without
        // a layer on its root entity.
        auto* layer = static_cast<ecs::Layer*>(popup->findComponent(ecs::Layer::TYPE));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->layer().text(), "popup0");
    }
}

} // namespace
