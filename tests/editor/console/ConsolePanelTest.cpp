// The nine-slice panels of the console: the content area, the slices' quads and places, the clamping of sizes
// that do not fit, and what happens without a resource scope.

#include "ecs/ResourceSupport.h"

#include <cmath>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/InputSystem.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/StateMachine.h>
#include <editor/console/Console.h>
#include <editor/console/Panel.h>
#include <editor/gui/Glyph.h>
#include <game/SheetLoaderJSON.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

using math::float2;

const char* const PANEL_SLICE_NAMES[] = {"rightBottom",  "rightMiddle",  "rightTop",
                                         "middleBottom", "middleMiddle", "middleTop",
                                         "LeftBottom",   "LeftMiddle",   "leftTop"};

/// A scene whose root scope holds two frames: "FRAME", each slice 8 x 8 pixels inside the frame with corners
/// and edges 4 pixels beyond it, and "THIN", whose left and top slices have their pivots on their far edges,
/// so that nothing of them lies inside.
class ConsolePanel : public test::ResourceTest {
protected:
    void SetUp() override {
        m_loaders = ecs::ResourceScope::mediaLoaders();
        ResourceTest::SetUp();
        write("panels.json", R"({"sprites": {
            "FRAME_LEFT_TOP": [0, 0, 12, 12, 4, 4],      "FRAME_MIDDLE_TOP": [12, 0, 8, 12, 4, 4],
            "FRAME_RIGHT_TOP": [20, 0, 12, 12, 7, 4],    "FRAME_LEFT_MIDDLE": [0, 12, 12, 8, 4, 4],
            "FRAME_MIDDLE_MIDDLE": [12, 12, 8, 8, 4, 4], "FRAME_RIGHT_MIDDLE": [20, 12, 12, 8, 7, 4],
            "FRAME_LEFT_BOTTOM": [0, 20, 12, 12, 4, 7],  "FRAME_MIDDLE_BOTTOM": [12, 20, 8, 12, 4, 7],
            "FRAME_RIGHT_BOTTOM": [20, 20, 12, 12, 7, 7],
            "THIN_LEFT_TOP": [0, 0, 4, 4, 4, 4],         "THIN_MIDDLE_TOP": [0, 0, 8, 4, 4, 4],
            "THIN_RIGHT_TOP": [0, 0, 4, 4, 3, 4],        "THIN_LEFT_MIDDLE": [0, 0, 4, 8, 4, 4],
            "THIN_MIDDLE_MIDDLE": [0, 0, 8, 8, 4, 4],    "THIN_RIGHT_MIDDLE": [0, 0, 4, 8, 3, 4],
            "THIN_LEFT_BOTTOM": [0, 0, 4, 4, 4, 3],      "THIN_MIDDLE_BOTTOM": [0, 0, 8, 4, 4, 3],
            "THIN_RIGHT_BOTTOM": [0, 0, 4, 4, 3, 3]}})");
        m_scope->load<game::Sprite>("panels.json");
        m_window = new ecs::Entity("window");
        m_root->addChild(m_window.get());
        ecs::flushEntityEvents();
    }

    /// The shared fixture leaves the scopes without loaders: the tests after these get the previous ones
    /// back.
    void TearDown() override {
        m_window = nullptr;
        ResourceTest::TearDown();
        ecs::ResourceScope::setMediaLoaders(m_loaders);
        ecs::resource::setSheetLoader(".json",
                                      [] { return lang::Ptr<game::SheetLoader>(new game::SheetLoaderJSON); });
    }

    /// The slice `name` of the panel `panel`.
    static ecs::Sprite* slice(ecs::Entity* panel, const std::string& name) {
        ecs::Entity* entity = panel->findEntityByName(name);
        return entity ? static_cast<ecs::Sprite*>(entity->findComponent(ecs::Sprite::TYPE)) : nullptr;
    }

    /// The quad size and the place of a slice, as (width, height, x, y).
    static std::vector<float> quad(ecs::Sprite* sprite) {
        const float2* corners = sprite->getCorners();
        const float2 place = sprite->getEntity()->getTransform().getTranslation();
        return {corners[3].x - corners[0].x, corners[3].y - corners[0].y, place.x, place.y};
    }

    lang::Ptr<ecs::Entity> m_window;
    ecs::ResourceScope::MediaLoaders m_loaders;
};

TEST_F(ConsolePanel, EightByEightSlicesFrameTheAreaAndLeaveTheContentInside) {
    const gui::Area content = console::createPanel(m_window.get(), {10, 10, 100, 30}, "FRAME");
    EXPECT_FLOAT_EQ(content.x, 13);
    EXPECT_FLOAT_EQ(content.y, 13);
    EXPECT_FLOAT_EQ(content.width, 94);
    EXPECT_FLOAT_EQ(content.height, 29);

    ecs::flushEntityEvents(); // the slices attach and look their sprites up again: the quads stay
    ecs::Entity* panel = m_window->lastChild();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "UIPanel");
    std::vector<std::string> names;
    for (ecs::Entity* child = panel->firstChild(); child; child = child->nextSibling()) {
        names.push_back(child->name());
        auto* layer = static_cast<ecs::Layer*>(child->findComponent(ecs::Layer::TYPE));
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->layer().text(), "editor");
        EXPECT_TRUE(child->isAttached());
    }
    EXPECT_EQ(names, std::vector<std::string>(std::begin(PANEL_SLICE_NAMES), std::end(PANEL_SLICE_NAMES)));

    // Corners at full size, pivots on the rectangle's boundary; edges and centre stretched between them.
    const struct {
        const char* name;
        const char* sprite;
        std::vector<float> quad;
    } expected[] = {
        {"leftTop", "FRAME_LEFT_TOP", {12, 12, 6, 6}},
        {"middleTop", "FRAME_MIDDLE_TOP", {84, 12, 18, 6}},
        {"rightTop", "FRAME_RIGHT_TOP", {12, 12, 102, 6}},
        {"LeftMiddle", "FRAME_LEFT_MIDDLE", {12, 14, 6, 18}},
        {"middleMiddle", "FRAME_MIDDLE_MIDDLE", {84, 14, 18, 18}},
        {"rightMiddle", "FRAME_RIGHT_MIDDLE", {12, 14, 102, 18}},
        {"LeftBottom", "FRAME_LEFT_BOTTOM", {12, 12, 6, 32}},
        {"middleBottom", "FRAME_MIDDLE_BOTTOM", {84, 12, 18, 32}},
        {"rightBottom", "FRAME_RIGHT_BOTTOM", {12, 12, 102, 32}},
    };
    for (const auto& example : expected) {
        SCOPED_TRACE(example.name);
        ecs::Sprite* sprite = slice(panel, example.name);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->getSprite()->getName(), example.sprite);
        EXPECT_EQ(quad(sprite), example.quad);
    }

    // The panel's input takes touches on all of it as drawn, the frame beyond the area included.
    math::OBB2D box;
    bool found = false;
    panel->call(ecs::InputSystem::GET_INPUT_OBB2D, &box, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(box.getTransform().getTranslation(), float2(60, 25));
    EXPECT_EQ(box.getExtents(), float2(54, 19));
}

TEST_F(ConsolePanel, SizesThatDoNotFitAreClampedNeverInfiniteOrNegative) {
    const struct {
        const char* name;
        const char* frame;
        gui::Area area;
    } cases[] = {
        {"slices with nothing inside", "THIN", {0, 0, 100, 50}},
        {"an area smaller than its corners", "FRAME", {0, 0, 10, 6}},
        {"an empty area", "FRAME", {5, 5, 0, 0}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const gui::Area content = console::createPanel(m_window.get(), example.area, example.frame);
        EXPECT_GE(content.width, 0);
        EXPECT_GE(content.height, 0);
        ecs::Entity* panel = m_window->lastChild();
        for (const char* name : PANEL_SLICE_NAMES) {
            for (const float value : quad(slice(panel, name))) {
                EXPECT_TRUE(std::isfinite(value)) << name;
            }
            EXPECT_GE(quad(slice(panel, name))[0], 0) << name;
            EXPECT_GE(quad(slice(panel, name))[1], 0) << name;
        }
    }
    // A slice with nothing inside counts as one pixel, so its scale stays finite.
    const gui::Glyph thin(m_scope->getSprite("THIN_LEFT_TOP"), gui::FROM_PIVOT_RIGHT, gui::FROM_PIVOT_DOWN);
    EXPECT_FLOAT_EQ(thin.sizeX, 1);
    EXPECT_FLOAT_EQ(thin.scaleX, 4);
    EXPECT_FLOAT_EQ(thin.offsetX, -4);
}

TEST_F(ConsolePanel, GlyphsCutTheirSpritesAtThePivotOnTheOutwardSide) {
    const struct {
        const char* sprite;
        gui::Alignment horizontal;
        gui::Alignment vertical;
        std::vector<float> measured; // offset x, offset y, size x, size y, scale x, scale y
    } cases[] = {
        {"FRAME_LEFT_TOP", gui::FROM_PIVOT_RIGHT, gui::FROM_PIVOT_DOWN, {-4, -4, 8, 8, 1.5f, 1.5f}},
        {"FRAME_RIGHT_BOTTOM", gui::UP_TO_PIVOT_COLUMN, gui::UP_TO_PIVOT_ROW, {0, 0, 8, 8, 1.5f, 1.5f}},
        {"FRAME_MIDDLE_MIDDLE", gui::WHOLE, gui::WHOLE, {0, 0, 8, 8, 1, 1}},
        {"FRAME_MIDDLE_TOP", gui::WHOLE, gui::FROM_PIVOT_DOWN, {0, -4, 8, 8, 1, 1.5f}},
        // A vertical cut asked of the horizontal axis keeps the whole width.
        {"FRAME_LEFT_TOP", gui::FROM_PIVOT_DOWN, gui::FROM_PIVOT_RIGHT, {0, 0, 12, 12, 1, 1}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.sprite);
        const gui::Glyph glyph(m_scope->getSprite(example.sprite), example.horizontal, example.vertical);
        EXPECT_EQ((std::vector<float>{glyph.offsetX, glyph.offsetY, glyph.sizeX, glyph.sizeY, glyph.scaleX,
                                      glyph.scaleY}),
                  example.measured);
    }
}

TEST_F(ConsolePanel, PanelsUnderTwoParentsAreTwoEntitiesEachBelowItsOwn) {
    const lang::Ptr<ecs::Entity> other = new ecs::Entity("other");
    m_root->addChild(other.get());
    console::createPanel(m_window.get(), {0, 0, 50, 50}, "FRAME");
    console::createPanel(other.get(), {0, 0, 50, 50}, "FRAME");
    ecs::flushEntityEvents();
    ASSERT_TRUE(m_window->firstChild());
    ASSERT_TRUE(other->firstChild());
    EXPECT_EQ(m_window->firstChild()->name(), "UIPanel");
    EXPECT_EQ(other->firstChild()->name(), "UIPanel");
    EXPECT_NE(m_window->firstChild(), other->firstChild());
    EXPECT_EQ(m_window->firstChild()->nextSibling(), nullptr);
}

TEST_F(ConsolePanel, WithoutAResourceScopeNothingIsBuiltAndAnErrorIsLogged) {
    const lang::Ptr<ecs::Entity> loose = new ecs::Entity("loose");
    support::LogCapture log;
    const gui::Area content = console::createPanel(loose.get(), {10, 10, 100, 30}, "FRAME");
    EXPECT_EQ(content.width, 0);
    EXPECT_EQ(loose->firstChild(), nullptr);
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Console",
                        "No resource scope above entity \"loose\": panel \"FRAME\" is not built"),
              1);
}

/// A console attached in a bundle that lacks the console's files.
using ConsoleWithoutFiles = ConsolePanel;

TEST_F(ConsoleWithoutFiles, AttachingLogsTheMissingFilesAndStillBuildsTheStates) {
    const lang::Ptr<ecs::Entity> entity = new ecs::Entity("console");
    entity->addComponent(new console::Console);
    support::LogCapture log;
    m_root->addChild(entity.get());
    EXPECT_NO_THROW(ecs::flushEntityEvents());
    int errors = 0;
    for (const lang::log::Event& record : log.records) {
        errors += record.tag == "Console" && record.priority == lang::log::PRIORITY_ERROR &&
                  record.message.rfind("Cannot load the console's sheet and font: ", 0) == 0;
    }
    EXPECT_EQ(errors, 1);
    auto* machine = static_cast<ecs::StateMachine*>(entity->findComponent(ecs::StateMachine::TYPE));
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->currentState(), "closed");
}

} // namespace
