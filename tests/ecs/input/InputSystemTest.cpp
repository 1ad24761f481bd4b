/*
 * Feeds touches, keys and mouse moves to an input system and checks which pointer events entities
 * receive, in which order and with which movement. Most tests build entities with area(), so that
 * each has a box to be hit, a listener and an input, and then call settle() so that attaching
 * leaves nothing in the journal. Reports such as began() show their effect once frame() has run
 * the input pass, so a test reports, runs a frame and compares the journal, whose line order is
 * the delivery order. Tests of input trees also hand a Selection to the system, which changes that
 * order. The last two tests need no scene.
 */
#include "ecs/input/InputSupport.h"
#include "support/JSONText.h"
#include "support/LogCapture.h"

#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Selection.h>
#include <ecs/input/Input.h>
#include <ecs/input/OBB2D.h>
#include <framework/TouchEvent.h>
#include <functional>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <util/JSON.h>

namespace {

using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

class InputSystemTest : public test::InputTest {
protected:
    // The cast is unchecked and callers use the result directly, so pass only entities that carry
    // an input.
    static ecs::Input* input(const ecs::Entity* entity) {
        return static_cast<ecs::Input*>(entity->findComponent(ecs::Input::TYPE));
    }
};

TEST_F(InputSystemTest, TouchesBegunInOneFrameReachTheHigherLayerFirstInArrivalOrder) {
    setLayerDepth("ui", 300);
    setLayerDepth("popup0", 60000);
    // "ui" is added before "popup", so the order of adding would serve it first. Only the depths,
    // 60000 against 300, put "popup" ahead.
    ecs::Entity* ui = area("ui", nullptr, 0, 0, 100, 100, new ecs::Input);
    ui->addComponent(new ecs::Layer(lang::Identifier("ui")));
    ecs::Entity* popup = area("popup", nullptr, 0, 0, 100, 100, new ecs::Input);
    popup->addComponent(new ecs::Layer(lang::Identifier("popup0")));
    settle();

    // Pointer 7 is reported before pointer 3 so that arrival order and id order differ; sorting by
    // id would swap them. The journal also shows that one input gets both touches before the next
    // input gets either.
    began(7, 10, 10);
    began(3, 20, 20);
    frame();
    EXPECT_EQ(journal(),
              (Journal{"popup PREVIEW DOWN 7 in 0,0", "popup INPUT DOWN 7 in 0,0",
                       "popup PREVIEW DOWN 3 in 0,0", "popup INPUT DOWN 3 in 0,0", "ui PREVIEW DOWN 7 in 0,0",
                       "ui INPUT DOWN 7 in 0,0", "ui PREVIEW DOWN 3 in 0,0", "ui INPUT DOWN 3 in 0,0"}));
}

TEST_F(InputSystemTest, TheDepthComesFromTheNearestLayerAboveAndIsZeroWithoutOne) {
    setLayerDepth("top", 65000);
    const Ptr<ecs::Entity> grandparent = new ecs::Entity("grandparent");
    grandparent->addComponent(new ecs::Layer(lang::Identifier("top")));
    // This entity has no layer of its own, so the search from "deep" has to climb past it to the
    // grandparent to find 65000.
    const Ptr<ecs::Entity> parent = new ecs::Entity("parent");
    grandparent->addChild(parent.get());
    m_root->addChild(grandparent.get());
    ecs::Entity* deep = area("deep", parent.get(), 0, 0, 1, 1, new ecs::Input);
    ecs::Entity* loose = area("loose", nullptr, 0, 0, 1, 1, new ecs::Input);
    settle();
    EXPECT_EQ(ecs::InputSystem::depthOf(deep), 65000);
    EXPECT_EQ(ecs::InputSystem::depthOf(loose), 0);
}

TEST_F(InputSystemTest, AQuietFrameSendsNoPointerEventsButStillTheRawInputAndTheUpdates) {
    area("quiet", nullptr, 0, 0, 100, 100, new test::FrameInput);
    settle();
    frame();
    EXPECT_EQ(journal(), (Journal{"quiet raw 0", "quiet update"}));
}

TEST_F(InputSystemTest, ATouchThatBeginsAndEndsInOneFrameGivesDownAndUpAndLeavesNoTouchBehind) {
    area("button", nullptr, 0, 0, 100, 100, new test::FrameInput);
    settle();
    began(1, 10, 10);
    ended(1, 10, 10);
    frame();
    // The raw count is 0 because the touch has already ended when the raw input goes out, yet DOWN
    // and UP are still delivered afterwards. A press shorter than a frame is therefore visible to
    // pointer events but not in the raw touch list.
    EXPECT_EQ(journal(),
              (Journal{"button raw 0", "button PREVIEW DOWN 1 in 0,0", "button INPUT DOWN 1 in 0,0",
                       "button PREVIEW UP 1 in 0,0", "button INPUT UP 1 in 0,0", "button update"}));
    EXPECT_TRUE(m_input->current().touches.empty());
    frame();
    EXPECT_TRUE(m_input->current().touches.empty());
}

TEST_F(InputSystemTest, TheTouchesDownFollowTheReportsInTheOrderTheyCame) {
    using framework::TouchEvent;
    // Each case starts from touches 1 and 2 down at (10, 10) and (20, 20), and `down` is the exact
    // list expected afterwards, order included. A move keeps the place of its touch in the list,
    // and a move of an id that is not down adds nothing.
    const struct {
        const char* name;
        std::function<void()> reports;
        std::vector<TouchEvent> down;
    } cases[] = {
        {"a move of a touch down", [this] { moved(1, 5, 6); }, {{1, 5, 6}, {2, 20, 20}}},
        {"an id reused after its end",
         [this] {
             // Ending and beginning id 1 within one frame must not revive the old entry: the new
             // touch goes behind touch 2, at (30, 30).
             ended(1, 5, 6);
             began(1, 30, 30);
         },
         {{2, 20, 20}, {1, 30, 30}}},
        {"a move of an unknown touch", [this] { moved(9, 1, 1); }, {{1, 10, 10}, {2, 20, 20}}},
        {"an end then nothing", [this] { ended(2, 0, 0); }, {{1, 10, 10}}},
    };
    for (const auto& c : cases) {
        began(1, 10, 10);
        began(2, 20, 20);
        frame();
        c.reports();
        frame();
        EXPECT_EQ(m_input->current().touches, c.down) << c.name;
        // Both ids are ended whatever the case did, so an id may be ended twice, as touch 2 is in
        // the last case; that has to be harmless. The next case relies on the empty list, hence
        // the assertion that stops the test.
        ended(1, 0, 0);
        ended(2, 0, 0);
        frame();
        ASSERT_TRUE(m_input->current().touches.empty()) << c.name;
    }
}

TEST_F(InputSystemTest, KeyCodesOutsideTheSetAreRefusedWithAWarning) {
    support::LogCapture log;
    // These are the values just below and just above the range, and one far above it.
    for (const int key : {-1, 96, 1000}) {
        m_input->keyDown(key);
        m_input->keyUp(key);
    }
    // The two ends of the range, 95 and 0, must be accepted.
    m_input->keyDown(95);
    m_input->keyUp(0);
    frame();
    // Two warnings, because keyDown(96) and keyUp(96) each give one.
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "InputSystem",
                        "Key code 96 is outside 0 to 95 and is ignored"),
              2);
    EXPECT_TRUE(m_input->current().keyDown(95));
    EXPECT_TRUE(m_input->current().keyUp(0));
    EXPECT_FALSE(m_input->current().keyDown(0));
    frame();
    EXPECT_FALSE(m_input->current().keyDown(95)) << "keys last one frame";
}

TEST_F(InputSystemTest, TheMouseKeyAndMovesBecomeMousePointerEvents) {
    area("pad", nullptr, 0, 0, 100, 100, new ecs::Input);
    settle();
    m_input->mouseMove(10, 10);
    // The mouse key acts as the press, and the events arrive under pointer id 0. Moving the mouse
    // before the press raises no event ahead of DOWN.
    m_input->keyDown(ecs::InputSystem::MOUSE_KEY);
    frame();
    m_input->mouseMove(10, 10); // the same position is no move
    m_input->keyUp(ecs::InputSystem::MOUSE_KEY);
    frame();
    EXPECT_EQ(journal(),
              (Journal{"pad PREVIEW DOWN 0 in 0,0", "pad INPUT DOWN 0 in 0,0", "pad PREVIEW MOVE 0 in 0,0",
                       "pad INPUT MOVE 0 in 0,0", "pad PREVIEW UP 0 in 0,0", "pad INPUT UP 0 in 0,0"}));
}

TEST_F(InputSystemTest, TheShellsEventsReachASystemMadeAfterTheyAreNamed) {
    // These local events hide the fixture's helpers of the same names, so within this test began,
    // moved and ended are events and not functions.
    const lang::event::Event<void(const framework::TouchEvent&)> began;
    const lang::event::Event<void(const framework::TouchEvent&)> moved;
    const lang::event::Event<void(const framework::TouchEvent&)> ended;
    ecs::InputSystem::setShellEvents({nullptr, nullptr, nullptr, &began, &moved, &ended});
    const Ptr<ecs::InputSystem> system = new ecs::InputSystem;
    // Clearing the static setting keeps later systems from connecting to these local events. The
    // system made above stays connected, which the call below proves: the events are taken up at
    // construction.
    ecs::InputSystem::setShellEvents({});
    lang::event::call(began, framework::TouchEvent{4, 1, 2});
    system->call(ecs::System::UPDATE_INPUT, 0.0f);
    EXPECT_EQ(system->current().touches, (std::vector<framework::TouchEvent>{{4, 1, 2}}));
}

TEST_F(InputSystemTest, AnInputTreeDeliversDownToTheChildrenAndBackUp) {
    ecs::Entity* page = area("page", nullptr, 0, 0, 100, 100, new ecs::Input);
    const Ptr<ecs::Entity> plain = new ecs::Entity("plain"); // no input: its children hang below the page
    page->addChild(plain.get());
    // "left" spans x from 0 to 50 and "right" from 50 to 100, so a touch at x = 75 hits "page",
    // "right" and "apart" but misses "left".
    area("left", plain.get(), 0, 0, 50, 100, new ecs::Input);
    ecs::Entity* right = area("right", page, 50, 0, 100, 100, new ecs::Input);
    ecs::Entity* apart = area("apart", right, 50, 0, 100, 100, new ecs::Input);
    settle();
    ecs::Selection selection;
    selection.root = page;
    // "apart" lies below "right" in the scene, but being excluded it stays out of the tree and is
    // served on its own after the tree is done.
    selection.excluded = {apart};
    m_input->addHierarchy(selection);
    EXPECT_EQ(m_input->hierarchyCount(), 1u);

    began(1, 75, 50);
    frame();
    // In a tree the previews go from the root down and the inputs come back from the leaf up, so
    // the page hears INPUT after "right".
    EXPECT_EQ(journal(), (Journal{"page PREVIEW DOWN 1 in 0,0", "right PREVIEW DOWN 1 in 0,0",
                                  "right INPUT DOWN 1 in 0,0", "page INPUT DOWN 1 in 0,0",
                                  "apart PREVIEW DOWN 1 in 0,0", "apart INPUT DOWN 1 in 0,0"}))
        << "the pointer is outside \"left\"; the excluded input is a root of its own";
    EXPECT_TRUE(input(page)->inHierarchy());
    EXPECT_FALSE(input(apart)->inHierarchy());

    journal().clear();
    // Without the tree each input gets its PREVIEW directly followed by its INPUT, so the UP no
    // longer nests although the DOWN of the same touch did.
    m_input->removeHierarchy(selection);
    EXPECT_EQ(m_input->hierarchyCount(), 0u);
    EXPECT_FALSE(input(page)->inHierarchy());
    EXPECT_FALSE(input(right)->inHierarchy());
    ended(1, 75, 50);
    frame();
    EXPECT_EQ(journal(),
              (Journal{"page PREVIEW UP 1 in 0,0", "page INPUT UP 1 in 0,0", "right PREVIEW UP 1 in 0,0",
                       "right INPUT UP 1 in 0,0", "apart PREVIEW UP 1 in 0,0", "apart INPUT UP 1 in 0,0"}))
        << "each input is a root again";
}

TEST_F(InputSystemTest, ASelectionWhoseRootHasNoInputAddsNoTree) {
    const Ptr<ecs::Entity> page = new ecs::Entity("page");
    m_root->addChild(page.get());
    area("inner", page.get(), 0, 0, 10, 10, new ecs::Input);
    settle();
    ecs::Selection selection;
    selection.root = page;
    // "inner" has an input, but the selected root itself has none, and an input further down does
    // not stand in for it.
    m_input->addHierarchy(selection);
    EXPECT_EQ(m_input->hierarchyCount(), 0u);
}

TEST_F(InputSystemTest, AChildConsumingTurnsItsParentsInputIntoInputConsumedForGood) {
    ecs::Entity* parent = area("parent", nullptr, 0, 0, 100, 100, new ecs::Input);
    ecs::Entity* child = area("child", parent, 0, 0, 100, 100, new ecs::Input);
    area("later", nullptr, 0, 0, 100, 100, new ecs::Input); // a root of its own, after the tree
    const auto listener = [](ecs::Entity* entity) {
        return static_cast<test::Listener*>(entity->findComponent(test::Listener::TYPE));
    };
    // The child consumes in INPUT, after the previews have gone down, so the parent's PREVIEW is
    // still the plain one while its input turns into INPUT_CONSUMED.
    listener(child)->onInput = [](ecs::PointerEvent& e) { e.consumed = true; };
    // The parent tries to take the consumption back. "later" still gets both consumed events, so
    // clearing the flag in a handler has no effect on those served after it.
    listener(parent)->onInput = [](ecs::PointerEvent& e) { e.consumed = false; };
    settle();
    ecs::Selection selection;
    selection.root = parent;
    m_input->addHierarchy(selection);
    began(1, 5, 5);
    frame();
    EXPECT_EQ(journal(),
              (Journal{"parent PREVIEW DOWN 1 in 0,0", "child PREVIEW DOWN 1 in 0,0",
                       "child INPUT DOWN 1 in 0,0", "parent INPUT_CONSUMED DOWN 1 in 0,0",
                       "later PREVIEW_CONSUMED DOWN 1 in 0,0", "later INPUT_CONSUMED DOWN 1 in 0,0"}));
}

TEST_F(InputSystemTest, AClippingParentMakesAChildOutsideItsBoxSeeThePointerAsOutside) {
    auto* clipping = new ecs::Input;
    clipping->setClip(true);
    ecs::Entity* frameArea = area("frame", nullptr, 0, 0, 50, 50, clipping);
    area("content", frameArea, 0, 0, 200, 200, new ecs::Input);
    settle();
    ecs::Selection selection;
    selection.root = frameArea;
    m_input->addHierarchy(selection);
    // The point (100, 100) lies inside the content's own box, which reaches to 200, but outside
    // the frame's, which ends at 50. Without clipping the content would get this touch.
    began(1, 100, 100);
    frame();
    EXPECT_EQ(journal(), Journal{}) << "outside both: nothing raised for an uncaptured pointer";
    began(2, 20, 20);
    frame();
    EXPECT_EQ(journal(), (Journal{"frame PREVIEW DOWN 2 in 0,0", "content PREVIEW DOWN 2 in 0,0",
                                  "content INPUT DOWN 2 in 0,0", "frame INPUT DOWN 2 in 0,0"}));
}

TEST_F(InputSystemTest, IntersectingBoxesKeepsTheirCommonPartOrAnEmptyBoxAtTheLowCorner) {
    // A box is held as its centre and half its size, so the edges 0, 0, 50, 50 become centre (25,
    // 25) and extents (25, 25).
    const auto box = [](float l, float t, float r, float b) {
        return math::OBB2D(
            math::float2x3(math::float2(1, 0), math::float2(0, 1), math::float2((l + r) / 2, (t + b) / 2)),
            math::float2((r - l) / 2, (b - t) / 2));
    };
    // The common part runs from 25 to 50 in x and from 10 to 50 in y: centre (37.5, 30), extents
    // (12.5, 20). Column 2 of the transform holds the centre.
    const math::OBB2D common = ecs::Input::intersect(box(0, 0, 50, 50), box(25, 10, 100, 100));
    EXPECT_FLOAT_EQ(common.getTransform()(0, 2), 37.5f);
    EXPECT_FLOAT_EQ(common.getTransform()(1, 2), 30);
    EXPECT_FLOAT_EQ(common.getExtents().x, 12.5f);
    EXPECT_FLOAT_EQ(common.getExtents().y, 20);
    // The boxes are disjoint: the higher low edge is 20 and the lower high edge is 10. The extent
    // stops at 0 instead of going to -5, and the box sits at 20.
    const math::OBB2D none = ecs::Input::intersect(box(0, 0, 10, 10), box(20, 20, 30, 30));
    EXPECT_FLOAT_EQ(none.getExtents().x, 0);
    EXPECT_FLOAT_EQ(none.getTransform()(0, 2), 20);
}

TEST_F(InputSystemTest, MovementIsPerInputAndStartsAfreshForAReusedPointerId) {
    ecs::Entity* pad = area("pad", nullptr, 0, 0, 100, 100, new ecs::Input);
    settle();
    began(1, 10, 10);
    frame();
    moved(1, 13, 14);
    frame();
    // The release carries movement too: from (13, 14) to (20, 20) is 7,6.
    ended(1, 20, 20);
    frame();
    // Had the last position of id 1 been kept, this press would report 30,30 instead of 0,0.
    began(1, 50, 50);
    frame();
    EXPECT_EQ(journal(),
              (Journal{"pad PREVIEW DOWN 1 in 0,0", "pad INPUT DOWN 1 in 0,0", "pad PREVIEW MOVE 1 in 3,4",
                       "pad INPUT MOVE 1 in 3,4", "pad PREVIEW UP 1 in 7,6", "pad INPUT UP 1 in 7,6",
                       "pad PREVIEW DOWN 1 in 0,0", "pad INPUT DOWN 1 in 0,0"}));
    EXPECT_EQ(static_cast<ecs::Input*>(pad->findComponent(ecs::Input::TYPE))->pointers().size(), 1u);
}

TEST_F(InputSystemTest, ACapturedPointerKeepsReachingItsInputOutsideTheBox) {
    ecs::Entity* pad = area("pad", nullptr, 0, 0, 100, 100, new ecs::Input);
    // The handler sets capture on DOWN and MOVE and drops it on UP. The MOVE to (500, 500) thus
    // still arrives, marked "out", with 490,490 from the press at (10, 10).
    static_cast<test::Listener*>(pad->findComponent(test::Listener::TYPE))->onInput =
        [](ecs::PointerEvent& e) { e.capture = e.phase != ecs::PointerEvent::UP; };
    settle();
    began(1, 10, 10);
    frame();
    moved(1, 500, 500);
    frame();
    ended(1, 500, 500);
    frame();
    // Once the touch has ended, a further move under its id must raise nothing.
    moved(1, 600, 600);
    frame();
    EXPECT_EQ(journal(), (Journal{"pad PREVIEW DOWN 1 in 0,0", "pad INPUT DOWN 1 in 0,0",
                                  "pad PREVIEW MOVE 1 out 490,490", "pad INPUT MOVE 1 out 490,490",
                                  "pad PREVIEW UP 1 out 0,0", "pad INPUT UP 1 out 0,0"}));
}

TEST_F(InputSystemTest, AnInputWithoutBoundsSeesNothingAndWarnsWhenItShouldClip) {
    // Built by hand because area() would add a Box; here nothing answers the query for the input's
    // bounds.
    const Ptr<ecs::Entity> blind = new ecs::Entity("blind");
    auto* input = new ecs::Input;
    input->setClip(true);
    blind->addComponent(new test::Listener);
    blind->addComponent(input);
    m_root->addChild(blind.get());
    settle();
    support::LogCapture log;
    began(1, 0, 0);
    began(2, 0, 0);
    frame();
    EXPECT_EQ(journal(), Journal{});
    // Two touches in one frame give two warnings.
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Input",
                        "Input was set to clip but is unable to acquire bounds."),
              2);
}

TEST(OBB2DComponentTest, KeepsTheBoundsOfItsDataAndWritesThemBack) {
    ecs::OBB2D box;
    EXPECT_EQ(box.serialize().toString(), support::parsed(R"({"bounds": [0, 0, 0, 0]})").toString());
    // Data without "bounds" leaves the values as they were.
    box.deserialize(support::parsed(R"({"other": 1})"));
    EXPECT_EQ(box.bounds()[2], 0);
    box.deserialize(support::parsed(R"({"bounds": [1, 2.5, 3, 4]})"));
    EXPECT_EQ(box.serialize().toString(), support::parsed(R"({"bounds": [1, 2.5, 3, 4]})").toString());
    EXPECT_THROW(box.deserialize(support::parsed(R"({"bounds": [1, 2, "x", 4]})")),
                 util::JSON::JSONException);
    EXPECT_THROW(box.deserialize(support::parsed(R"({"bounds": [1, 2]})")), util::JSON::JSONException);
    // The rejected arrays had 2 in this place, so 2.5 shows that nothing is written before the
    // whole array has been read.
    EXPECT_EQ(box.bounds()[1], 2.5f) << "a failed read keeps the bounds";
    ecs::OBB2D* answered = nullptr;
    // The component answers with its own address through the out pointer.
    box.call(ecs::OBB2D::METHOD_GET_OBB2D, &answered);
    EXPECT_EQ(answered, &box);
}

TEST(InputRegistrationTest, TheInputSystemIsVisitedBetweenTheGraphicsAndLayerSystems) {
    // No system is made here; the order lies in the values of the type identifiers alone.
    EXPECT_LT(ecs::GraphicsSystem::TYPE.get(), ecs::InputSystem::TYPE.get());
    EXPECT_LT(ecs::InputSystem::TYPE.get(), ecs::LayerSystem::TYPE.get());
}

} // namespace
