/*
 * Checks dragging, pinch zoom and scrolling by sending pointer events, running frames and reading
 * the entity's transform. The draggable tests put a panel, optionally with a button, at the top of
 * an input tree and look at who wins the pointer. The scrollable tests run at a fixed frame
 * length, so velocities and distances can be worked out by hand. Several results depend on the
 * frame in which an event is handled, so the calls to advance a frame belong to what is tested.
 */
#include "ecs/input/InputSupport.h"

#include <cmath>
#include <ecs/Selection.h>
#include <ecs/input/Clickable.h>
#include <ecs/input/Draggable.h>
#include <ecs/input/Scrollable.h>
#include <gtest/gtest.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

// Call panel() first, then button() if one is wanted, then tree(): button() adds to m_panel, and
// tree() settles the entities before it registers the panel for input.
class DraggableTest : public test::InputTest {
protected:
    /// A panel (0, 0)-(200, 200) with a draggable, as the top of an input tree once `tree()` runs.
    ecs::Draggable* panel() {
        m_draggable = new ecs::Draggable;
        m_panel = area("panel", nullptr, 0, 0, 200, 200, m_draggable.get());
        return m_draggable.get();
    }

    /// A button (0, 0)-(50, 50) inside the panel whose clicks go to the journal.
    ecs::Clickable* button() {
        auto* clickable = new ecs::Clickable;
        clickable->onClick = [](ecs::Entity*) { journal().push_back("click"); };
        // The local handle ends with the function; the entity and its clickable live on as a child
        // of the panel, so the returned pointer stays usable.
        const Ptr<ecs::Entity> entity = new ecs::Entity("button");
        entity->addComponent(new test::Box(0, 0, 50, 50));
        entity->addComponent(clickable);
        m_panel->addChild(entity.get());
        return clickable;
    }

    void tree() {
        settle();
        ecs::Selection selection;
        selection.root = m_panel;
        m_input->addHierarchy(selection);
    }

    math::float2 position() const { return m_panel->getTransform().getTranslation(); }
    // The length of a matrix column is the scale along that axis, whether or not the panel is also
    // rotated.
    float axisLength(int column) const {
        const math::Transform& t = m_panel->getTransform();
        return std::hypot(t.matrix(0, column), t.matrix(1, column));
    }

    Ptr<ecs::Draggable> m_draggable;
    ecs::Entity* m_panel = nullptr;
};

TEST_F(DraggableTest, ANestingDraggableLetsATapClickTheButtonAndTakesOverBeyondTheThreshold) {
    panel()->setNesting(true);
    ecs::Clickable* inner = button();
    tree();

    tap(1, 10, 10);
    EXPECT_EQ(position(), math::float2(0, 0));
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "click"), 1);

    journal().clear();
    began(1, 10, 10);
    frame();
    for (int x : {13, 16, 19}) { // 3 units each: over 5 on the second move, applied from the third
        moved(1, x, 10);
        frame();
    }
    EXPECT_EQ(m_draggable->state(), ecs::Draggable::DRAGGING);
    // Of the 9 units travelled only the last 3 count. The 3 before the threshold and the move that
    // crosses it are dropped, so the panel does not jump when the drag takes over.
    EXPECT_EQ(position(), math::float2(3, 0));
    EXPECT_EQ(inner->state(), ecs::Clickable::PRESSED_OUTSIDE) << "the button saw a consumed move";
    ended(1, 19, 10);
    frame();
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "click"), 0);
    EXPECT_EQ(m_draggable->state(), ecs::Draggable::IDLE);
}

TEST_F(DraggableTest, ANormalDraggableUnderAButtonNeverStartsOnTheButton) {
    panel();
    button();
    tree();
    // The press lands on the button, which consumes it. Without nesting the draggable does not
    // follow that pointer, however far it moves.
    began(1, 10, 10);
    frame();
    moved(1, 30, 30);
    frame();
    EXPECT_EQ(m_draggable->state(), ecs::Draggable::IDLE);
    EXPECT_EQ(position(), math::float2(0, 0));
}

TEST_F(DraggableTest, MovesAreProjectedOnTheAxis) {
    const struct {
        math::float2 axis;
        // The pointer moves by (3, 4) in each case. A zero axis means free movement. The axis (0,
        // 2) still gives (0, 4), so its length does not matter; projecting on it without
        // normalising would give (0, 16).
        math::float2 moved;
    } cases[] = {{{1, 0}, {3, 0}}, {{0, 0}, {3, 4}}, {{0, 2}, {0, 4}}};
    panel();
    tree();
    for (const auto& c : cases) {
        // Drags add to the translation, so each case starts from the origin again.
        m_panel->setTranslation({0, 0});
        m_draggable->setAxis(c.axis);
        began(1, 100, 100);
        frame();
        moved(1, 103, 104);
        frame();
        ended(1, 103, 104);
        frame();
        EXPECT_FLOAT_EQ(position().x, c.moved.x) << c.axis.x << "," << c.axis.y;
        EXPECT_FLOAT_EQ(position().y, c.moved.y) << c.axis.x << "," << c.axis.y;
    }
}

TEST_F(DraggableTest, APinchThatSpreadsFromOneHundredToTwoHundredDoublesTheScale) {
    panel()->setPinchZoom(true);
    tree();
    began(1, 50, 100);
    frame();
    began(2, 150, 100);
    frame();
    EXPECT_EQ(m_draggable->state(), ecs::Draggable::ZOOMING);
    // Both pointers move within one frame. The scale follows the distance between them, 100 at the
    // start and 230 - 30 = 200 at the end, hence 2 on both axes.
    moved(2, 190, 100);
    moved(1, 30, 100); // now 160 apart
    frame();
    moved(2, 230, 100); // 200 apart
    frame();
    EXPECT_FLOAT_EQ(axisLength(0), 2);
    EXPECT_FLOAT_EQ(axisLength(1), 2);
    ended(2, 230, 100);
    frame();
    EXPECT_EQ(m_draggable->state(), ecs::Draggable::DRAGGING) << "on with the other pointer";
}

TEST_F(DraggableTest, APinchStartingOnOneSpotWaitsUntilThePointersSeparate) {
    panel()->setPinchZoom(true);
    tree();
    began(1, 100, 100);
    frame();
    // The starting distance is 0 and cannot serve as a divisor. The first distance above 0, here
    // 50, becomes the reference and leaves the scale at 1; 100 apart then gives 100 / 50 = 2.
    began(2, 100, 100);
    frame();
    moved(2, 100, 100);
    frame();
    EXPECT_FLOAT_EQ(axisLength(0), 1);
    moved(2, 150, 100); // 50 apart: the pinch measures from here
    frame();
    EXPECT_FLOAT_EQ(axisLength(0), 1);
    moved(2, 200, 100);
    frame();
    EXPECT_FLOAT_EQ(axisLength(0), 2);
    EXPECT_FLOAT_EQ(axisLength(1), 2);
}

/// A scrollable over a wide box, as a root of its own, driven at 100 frames a second.
class ScrollableTest : public test::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        m_scrollable = new ecs::Scrollable;
        // The box reaches 10000 units each way, so the pointer stays on the content throughout the
        // drags.
        m_content = area("content", nullptr, -10000, -10000, 10000, 10000, m_scrollable.get());
        settle();
    }

    float x() const { return m_content->getTransform().matrix(0, 3); }
    void step() { frame(0.01f); }

    /// Presses at 0, takes over, then drags by `perFrame` every frame for `frames` frames.
    void drag(int perFrame, int frames) {
        began(1, 0, 0);
        step();
        moved(1, 11, 0); // travel 11, at the threshold
        step();
        moved(1, 12, 0); // takes over; not applied
        step();
        // Counting starts where the drag took over, so the content moves by exactly perFrame x
        // frames.
        int at = 12;
        for (int i = 0; i < frames; ++i) {
            at += perFrame;
            moved(1, at, 0);
            step();
        }
        // No frame follows, so the release is not yet handled when drag() returns. Callers read
        // the position and velocity of the drag itself, and their next step() starts the fling or
        // the return.
        ended(1, at, 0);
    }

    Ptr<ecs::Scrollable> m_scrollable;
    ecs::Entity* m_content = nullptr;
};

TEST_F(ScrollableTest, ASlowReleaseReturnsAtTheReturnVelocityAndStopsExactlyAtRest) {
    drag(2, 20); // 200 units a second
    EXPECT_FLOAT_EQ(x(), 40);
    EXPECT_FLOAT_EQ(m_scrollable->velocity(), 200);
    step();
    EXPECT_EQ(m_scrollable->state(), ecs::Scrollable::RETURNING);
    // One step of 0.01 s takes the content from 40 to 37, so it returns at 300 units a second. The
    // remaining 37 units need 12 full steps and a shortened thirteenth, which must land on exactly
    // 0. The limit of 1000 only ends the loop if the content never rests.
    EXPECT_FLOAT_EQ(x(), 37);
    int frames = 0;
    while (m_scrollable->state() != ecs::Scrollable::IDLE && frames < 1000) {
        step();
        ++frames;
    }
    EXPECT_EQ(x(), 0.0f);
    EXPECT_EQ(frames, 13);
}

TEST_F(ScrollableTest, AFastFlingDeceleratesByTheRubberbandAndSettlesAtRest) {
    drag(20, 20); // 2000 units a second
    EXPECT_FLOAT_EQ(m_scrollable->velocity(), 2000);
    const float released = x();
    step();
    EXPECT_EQ(m_scrollable->state(), ecs::Scrollable::FLINGING);
    // Each step takes 6 off the velocity, 600 units a second squared, and then moves by the new
    // velocity: 1994 x 0.01 = 19.94.
    EXPECT_FLOAT_EQ(m_scrollable->velocity(), 1994);
    EXPECT_FLOAT_EQ(x(), released + 19.94f);
    step();
    EXPECT_FLOAT_EQ(m_scrollable->velocity(), 1988);
    for (int frames = 0; m_scrollable->state() != ecs::Scrollable::IDLE && frames < 10000; ++frames) {
        step();
    }
    EXPECT_EQ(x(), 0.0f);
}

TEST_F(ScrollableTest, APressDuringAFlingCatchesTheContent) {
    drag(20, 20);
    step();
    step();
    const float caught = x();
    // Unlike a press on resting content, this one takes hold at once: the state is DRAGGING
    // without any travel, the content stops where it was, and the first move of -10 is applied in
    // full.
    began(2, 500, 0);
    step();
    EXPECT_EQ(m_scrollable->state(), ecs::Scrollable::DRAGGING);
    step();
    EXPECT_FLOAT_EQ(x(), caught);
    moved(2, 490, 0);
    step();
    EXPECT_FLOAT_EQ(x(), caught - 10);
}

TEST_F(ScrollableTest, ATapBelowTheThresholdNeverMovesTheContent) {
    began(1, 0, 0);
    step();
    // 5 units stay below the threshold of 11, so there is no drag, and the release has nothing to
    // return from.
    moved(1, 5, 0);
    step();
    ended(1, 5, 0);
    step();
    EXPECT_EQ(m_scrollable->state(), ecs::Scrollable::IDLE);
    EXPECT_EQ(x(), 0.0f);
}

} // namespace
