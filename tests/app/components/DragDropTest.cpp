// Drag and drop: the gesture, the steps the system runs one per frame, and the drop onto a slot.

#include "Components/DropTarget.h"
#include "Components/Droppable.h"
#include "Components/DroppableSystem.h"
#include "ecs/input/InputSupport.h"
#include "support/LogCapture.h"

#include <ecs/GraphicsSystem.h>
#include <ecs/Layer.h>
#include <ecs/input/Clickable.h>
#include <ecs/layout/CanvasLayout.h>
#include <gtest/gtest.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using test::journal;

/// Writes the drop events its entity receives to the journal.
class DropJournal : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::DropJournal"};

    DropJournal() {
        // The two events carry different arguments: DROPPED brings the dropped entity alone,
        // CANCELED also brings the home and the decision about going back. Each handler's
        // signature has to match its event.
        registerHandler(dmma::DropTarget::DROPPED, {this, &DropJournal::dropped});
        registerHandler(dmma::Droppable::CANCELED, {this, &DropJournal::canceled});
    }
    lang::Identifier type() const override { return TYPE; }

private:
    // This journal's own entity is the slot, while the argument is the entity that was dropped on
    // it, so a line reads slot first, then kart.
    void dropped(ecs::Entity* entity) {
        journal().push_back("DROPPED " + getEntity()->name() + " " + entity->name());
    }
    // The home is null when the former parent no longer exists. The decision arrives by reference,
    // so a handler could change it; this one only reads it and leaves the outcome alone.
    void canceled(ecs::Entity* entity, ecs::Entity* home, bool& putBack) {
        journal().push_back("CANCELED " + entity->name() + " " + (home ? home->name() : "null") +
                            (putBack ? " put back" : " let go"));
    }
};

/// A kart list with one draggable kart at (0, 0)-(40, 40) and the drag system's root in place.
class DragDropTest : public test::InputTest {
protected:
    void addSystems() override {
        // The input system of the base fixture has to be there as well, because frame() drives
        // both systems by hand.
        InputTest::addSystems();
        m_drops = new dmma::DroppableSystem;
        ecs::host::addSystem(dmma::DroppableSystem::TYPE, m_drops.get());
    }

    void SetUp() override {
        InputTest::SetUp();
        m_list = m_root->addChild(new ecs::Entity("list"));
        m_kart = area("kart", m_list, 0, 0, 40, 40, new ecs::Input);
        m_droppable = new dmma::Droppable;
        m_droppable->setTargetGroup("karts");
        m_kart->addComponent(m_droppable.get());
        settle();
        frame(); // makes the drag root, which attaches at the flush
        // Drops what the set-up itself produced, so each test starts from an empty journal.
        journal().clear();
    }

    /// A slot of `group` showing (left, top)-(right, bottom), whose drops go to the journal.
    dmma::DropTarget* slot(const std::string& name, const std::string& group, float left, float top,
                           float right, float bottom) {
        auto* target = new dmma::DropTarget;
        target->setGroup(group);
        target->onDrop = [](ecs::Entity* slot, ecs::Entity* dropped) {
            journal().push_back("onDrop " + slot->name() + " " + dropped->name());
        };
        // The new entity attaches only at the next flush, so a test calls settle() after its last
        // slot and before the drag that should find it.
        ecs::Entity* entity = m_root->addChild(new ecs::Entity(name));
        entity->addComponent(new test::Box(left, top, right, bottom, ecs::GraphicsSystem::GET_VISUAL_OBB2D));
        entity->addComponent(target);
        return target;
    }

    /// One frame as the application runs it: input pass, logic passes, entity-event flush.
    void frame() {
        const float dt = 1.0f / 60;
        // The input pass comes first, so a drag started by a move can have its first step run by
        // the logic pass of the same frame. The flush comes last and completes the attachments
        // those steps caused. This version hides the inherited frame() and gives the drag system
        // its own logic pass.
        m_input->call(ecs::System::UPDATE_INPUT, dt);
        m_input->call(ecs::System::UPDATE_LOGIC, dt);
        m_drops->call(ecs::System::UPDATE_LOGIC, dt);
        ecs::flushEntityEvents();
    }

    /// Presses at (10, 10) and drags past the threshold to (x, y) in two frames.
    void pickUp(int x = 30, int y = 10) {
        // Press and move go into separate frames so that the droppable is seen in its pressed
        // state first. The default target lies 20 pixels from the press, twice the travel of 10
        // that still starts nothing.
        began(1, 10, 10);
        frame();
        moved(1, x, y);
        frame();
    }

    void release(int x, int y) {
        // The single frame carries out the drop or the cancellation. After an accepted drop the
        // way home takes one more frame, which the test has to run itself.
        ended(1, x, y);
        frame();
    }

    std::string layer() const {
        const auto* found = static_cast<const ecs::Layer*>(m_kart->findComponent(ecs::Layer::TYPE));
        // Answers "none" when the kart has no layer component, which keeps that case apart from
        // the layer named "default".
        return found ? found->layer().text() : "none";
    }
    math::float2 position() const { return m_kart->getTransform().getTranslation(); }
    /// The journal without the pointer events of the kart.
    static std::vector<std::string> drops() {
        std::vector<std::string> lines;
        for (const std::string& line : journal()) {
            // Pointer lines of the kart begin with its name, whereas drop lines begin with
            // DROPPED, CANCELED or onDrop, so the prefix alone separates them.
            if (line.rfind("kart ", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    bool consumed(const std::string& phase) const {
        for (const std::string& line : journal()) {
            if (line.rfind("kart INPUT_CONSUMED " + phase, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    Ptr<dmma::DroppableSystem> m_drops;
    Ptr<dmma::Droppable> m_droppable;
    // Plain pointers into the scene tree, which keeps the entities alive. A test that takes one
    // out of the tree and still looks at it holds a Ptr of its own.
    ecs::Entity* m_list = nullptr;
    ecs::Entity* m_kart = nullptr;
};

TEST_F(DragDropTest, MovesAddingUpToTenStartNothingAndTheNextMoveBeyondStartsTheDrag) {
    EXPECT_EQ(layer(), "default") << "a draggable entity always has a layer";
    began(1, 10, 10);
    frame();
    moved(1, 16, 18); // 6, 8: exactly 10
    frame();
    EXPECT_EQ(m_droppable->dragState(), dmma::Droppable::PRESSED);
    EXPECT_EQ(layer(), "default");
    EXPECT_FALSE(consumed("MOVE"));
    EXPECT_EQ(m_kart->parent(), m_list);

    // One more pixel to the right goes past the limit however it is measured: 7 and 8 pixels from
    // the press are about 10.6 in a straight line, and the moves add up to 10 + 1.
    moved(1, 17, 18);
    frame();
    EXPECT_EQ(m_droppable->dragState(), dmma::Droppable::DRAGGING);
    EXPECT_EQ(layer(), "dragdrop");
    EXPECT_TRUE(consumed("MOVE"));
    EXPECT_TRUE(static_cast<ecs::Input*>(m_kart->findComponent(ecs::Input::TYPE))->capturing(1));
    EXPECT_EQ(m_kart->parent(), m_drops->dragRoot()) << "after one logic pass";
    // The kart's origin goes to the finger itself. Keeping the distance between the press at (10,
    // 10) and the origin would have given (7, 8).
    EXPECT_EQ(position(), math::float2(17, 18));

    moved(1, 20, 25);
    frame();
    EXPECT_EQ(position(), math::float2(20, 25));
}

TEST_F(DragDropTest, APressAndReleaseWithoutTravelConsumesAndMovesNothing) {
    auto* button = new ecs::Clickable;
    // The button is told not to consume, so that any consumed event found below would have to come
    // from the droppable. The travel of 4 pixels stays under the threshold and the click still
    // counts.
    button->setConsumeInput(false);
    int clicks = 0;
    button->onClick = [&clicks](ecs::Entity*) { ++clicks; };
    m_kart->addComponent(button);
    settle();
    began(1, 10, 10);
    frame();
    moved(1, 14, 10);
    frame();
    release(14, 10);
    EXPECT_FALSE(consumed("DOWN"));
    EXPECT_FALSE(consumed("MOVE"));
    EXPECT_FALSE(consumed("UP"));
    EXPECT_EQ(clicks, 1);
    // An extra frame would bring out a drag step that had been queued by mistake.
    frame();
    EXPECT_EQ(m_kart->parent(), m_list);
    EXPECT_EQ(position(), math::float2(0, 0));
    EXPECT_EQ(layer(), "default");
    EXPECT_EQ(m_droppable->dragState(), dmma::Droppable::IDLE);
}

TEST_F(DragDropTest, ADropOnAnEmptySlotOfTheGroupDeliversDroppedThenGivesTheEntityBack) {
    slot("slot01", "karts", 100, 0, 140, 40)->getEntity()->addComponent(new DropJournal);
    m_kart->addComponent(new DropJournal);
    int canceled = 0;
    // The cancel callback also runs after a successful drop: the slot holds the kart for one
    // frame, then the system asks whether it should go home. Answering true puts it back under the
    // list.
    m_droppable->onDragCancel = [&canceled](ecs::Entity*, ecs::Entity* home) {
        ++canceled;
        EXPECT_EQ(home->name(), "list");
        return true;
    };
    settle();

    pickUp();
    moved(1, 120, 20);
    frame();
    release(120, 20);
    // The slot's event handler hears of the drop before the slot's callback does, and at this
    // point the cancel callback has not run.
    EXPECT_EQ(drops(), (std::vector<std::string>{"DROPPED slot01 kart", "onDrop slot01 kart"}));
    EXPECT_EQ(m_kart->parent()->name(), "slot01");
    EXPECT_EQ(layer(), "default") << "the drop gives the layer back";
    EXPECT_EQ(canceled, 0);

    journal().clear();
    frame();
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(drops(), std::vector<std::string>{"CANCELED kart list put back"});
    EXPECT_EQ(m_kart->parent(), m_list) << "the slot shows the choice by itself";
    EXPECT_EQ(layer(), "default");
}

TEST_F(DragDropTest, ARejectedReleaseReturnsTheEntityHomeOnItsLayer) {
    const struct {
        const char* what;
        int x;
        int y;
    } cases[] = {{"over the occupied slot", 220, 20}, {"over the slot of another group", 320, 20},
                 {"over no slot", 500, 500}};
    // One child is enough to make the slot count as occupied, although it lies in the right group
    // and under the finger.
    slot("full", "karts", 200, 0, 240, 40)->getEntity()->addChild(new ecs::Entity("taken"));
    slot("other", "tracks", 300, 0, 340, 40);
    settle();
    // The same kart goes through all the cases, so each one also relies on the previous release
    // having left it ready to be dragged again.
    for (const auto& c : cases) {
        journal().clear();
        pickUp();
        moved(1, c.x, c.y);
        frame();
        release(c.x, c.y);
        frame();
        EXPECT_EQ(drops(), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(m_kart->parent(), m_list) << c.what;
        EXPECT_EQ(layer(), "default") << c.what;
    }
}

TEST_F(DragDropTest, OfOverlappingEmptySlotsTheOneNearestTheFingerTakesTheEntity) {
    slot("left", "karts", 100, 0, 160, 40);
    slot("right", "karts", 120, 0, 180, 40);
    slot("twin", "karts", 120, 0, 180, 40); // same box as "right", attached later
    settle();
    pickUp();
    // The finger at x = 145 is 15 pixels from the centre of "left" and 5 from those of "right" and
    // "twin". The tie between the last two goes to the slot attached first.
    moved(1, 145, 20); // centres 130, 150, 150
    frame();
    release(145, 20);
    frame();
    EXPECT_EQ(drops(), std::vector<std::string>{"onDrop right kart"});
}

TEST_F(DragDropTest, TheDraggedEntityHangsUnderTheNamedHolderOrElseTheDragRoot) {
    ecs::Entity* holder = m_root->addChild(new ecs::Entity("holder"));
    settle();
    const struct {
        const char* name;
        // A null pointer stands for the drag root, which is looked up when the check is made. The
        // name "nobody" matches no entity, so the system falls back to that root.
        ecs::Entity* expected;
    } cases[] = {{"holder", holder}, {"nobody", nullptr}};
    for (const auto& c : cases) {
        m_droppable->setHolder(std::string(c.name));
        pickUp();
        EXPECT_EQ(m_kart->parent(), c.expected ? c.expected : m_drops->dragRoot()) << c.name;
        // No slot lies at this point, so the kart returns to the list and the next case starts
        // from home.
        release(30, 10);
        frame();
        EXPECT_EQ(m_kart->parent(), m_list) << c.name;
    }
}

TEST_F(DragDropTest, AnEntityThatOnDragCancelRefusesStaysDetached) {
    bool started = false;
    m_droppable->onDragStart = [&started](ecs::Entity*, ecs::Entity* home) {
        started = home->name() == "list";
    };
    m_droppable->onDragCancel = [](ecs::Entity*, ecs::Entity*) { return false; };
    // After the refusal no parent holds the kart, so this reference keeps it alive for the checks
    // below.
    const Ptr<ecs::Entity> kart = m_kart; // the caller deals with it
    pickUp();
    EXPECT_TRUE(started);
    release(30, 10);
    EXPECT_EQ(kart->parent(), nullptr);
    EXPECT_EQ(kart->state(), ecs::Entity::DETACHED);
}

TEST_F(DragDropTest, ADisabledDroppableStartsNoDragAndStaysHome) {
    m_droppable->disable();
    pickUp();
    EXPECT_EQ(m_droppable->dragState(), dmma::Droppable::IDLE);
    EXPECT_EQ(layer(), "default");
    EXPECT_EQ(position(), math::float2(0, 0));
    EXPECT_FALSE(consumed("MOVE"));
    release(30, 10);
    frame();
    EXPECT_EQ(m_kart->parent(), m_list);
}

TEST_F(DragDropTest, AHomeThatWentAwayEndsTheDragWithTheLostParentStep) {
    support::LogCapture log;
    bool canceled = false;
    m_droppable->onDragCancel = [&canceled](ecs::Entity*, ecs::Entity* home) {
        // True only if the callback ran and was given no home, so the single flag covers both
        // conditions.
        canceled = home == nullptr;
        return true;
    };
    const Ptr<ecs::Entity> kart = m_kart;
    pickUp();
    // The list leaves the tree during the drag, while the kart hangs under the drag root and is
    // unaffected. The drag does not keep its home alive, so on release there is nowhere to return
    // to, even though the callback answers true.
    m_list->detachFromParent(); // the page goes, the carried kart stays
    frame();
    release(30, 10);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "Droppable", "Drag/drop canceled, but parent is gone"), 1);
    EXPECT_TRUE(canceled);
    EXPECT_EQ(kart->parent(), nullptr);
}

TEST_F(DragDropTest, ClearDropsTheDragRootAndTheNextUpdateMakesAFreshOne) {
    // Holding the old root also prevents its address from being used again, so the comparison with
    // the new root below is meaningful.
    const Ptr<ecs::Entity> before = m_drops->dragRoot();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->findComponent(ecs::CanvasLayout::TYPE));
    began(1, 10, 10);
    frame();
    // The root is dropped between press and move. In the next frame the input pass handles the
    // move while there is still no root and refuses the drag; the logic pass after it makes the
    // new root, and the flush attaches it.
    m_drops->clear();
    EXPECT_EQ(m_drops->dragRoot(), nullptr);
    moved(1, 30, 10); // refused: no drag root when the threshold is crossed
    frame();
    EXPECT_EQ(m_droppable->dragState(), dmma::Droppable::IDLE);
    EXPECT_EQ(layer(), "default");
    EXPECT_EQ(before->parent(), nullptr);
    ASSERT_TRUE(m_drops->dragRoot());
    EXPECT_NE(m_drops->dragRoot(), before.get());
    EXPECT_TRUE(m_drops->dragRoot()->isAttached());
}

} // namespace
