/*
 * Checks how a clickable turns touches and mouse input into state changes and clicks, and how an
 * image button or a scale button beside it changes the look. Tests feed pointer events and run
 * frames; a listener component and the onClick callback write to one shared journal, whose order
 * is then compared. Entities must be added and settled before input is sent. The journal carries
 * over within a test, so it is cleared wherever a second sequence is compared on its own.
 */
#include "ecs/input/InputSupport.h"
#include "support/LogCapture.h"

#include <ecs/Selection.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/input/ImageButton.h>
#include <ecs/input/ScaleButton.h>
#include <functional>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;
using ecs::Clickable;

/// Writes the button's state changes and clicks to the journal.
class ClickStateListener : public ecs::Component {
public:
    // The handler signatures follow the events: a state change passes the event, the old state and
    // the new state, while a click passes nothing.
    ClickStateListener() {
        registerHandler(Clickable::STATE_CHANGE, {this, &ClickStateListener::change});
        registerHandler(Clickable::CLICK, {this, &ClickStateListener::click});
    }

private:
    void change(Clickable::Event event, Clickable::State from, Clickable::State to) {
        // Both tables are indexed directly by the enum values, so their order must match
        // Clickable's enums. A new enumerator needs an entry here, or the lookup reads past the
        // end.
        static const char* const events[] = {"ENTER", "PRESS", "RELEASE", "LEAVE", "DISABLE", "ENABLE"};
        static const char* const states[] = {"IDLE", "HOVER", "PRESSED", "PRESSED_OUTSIDE", "DISABLED"};
        journal().push_back(std::string(events[event]) + " " + states[from] + " " + states[to]);
    }
    void click() { journal().push_back("CLICK"); }
};

/// A button at (0, 0)-(100, 50) whose state changes, clicks and callback go to the journal (its pointer
/// events are not written).
class ClickableTest : public test::InputTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, as m_root is used below.
        InputTest::SetUp();
        m_button = new Clickable;
        m_button->onClick = [](ecs::Entity* entity) { journal().push_back("onClick " + entity->name()); };
        m_entity = new ecs::Entity("button");
        m_entity->addComponent(new test::Box(0, 0, 100, 50));
        m_entity->addComponent(new ClickStateListener);
        // The fixture keeps its own handle to the clickable as well, so tests can query it
        // directly.
        m_entity->addComponent(m_button.get());
        m_root->addChild(m_entity.get());
        settle();
    }

    Ptr<Clickable> m_button;
    Ptr<ecs::Entity> m_entity;
};

TEST_F(ClickableTest, PressAndReleaseInsideClickInOrderAndConsumeBothEvents) {
    // This entity covers the same area as the button and logs its pointer events, which shows what
    // is left of an event once the button has taken it.
    const Ptr<ecs::Entity> behind = new ecs::Entity("behind");
    behind->addComponent(new test::Box(0, 0, 100, 50));
    behind->addComponent(new test::Listener);
    behind->addComponent(new ecs::Input);
    m_root->addChild(behind.get());
    settle();

    tap(1, 10, 10);
    // For each pointer event the button reacts first, and the entity behind then sees both phases
    // marked as consumed. On release the state change comes before CLICK, and CLICK before the
    // callback, so a callback already finds the button released.
    EXPECT_EQ(journal(), (Journal{"PRESS IDLE PRESSED", "behind PREVIEW_CONSUMED DOWN 1 in 0,0",
                                  "behind INPUT_CONSUMED DOWN 1 in 0,0", "RELEASE PRESSED IDLE", "CLICK",
                                  "onClick button", "behind PREVIEW_CONSUMED UP 1 in 0,0",
                                  "behind INPUT_CONSUMED UP 1 in 0,0"}));
    // The release must also end the capture of pointer 1.
    EXPECT_FALSE(m_button->capturing(1));
}

TEST_F(ClickableTest, TouchSequencesAndTheStateChangesTheyRaise) {
    const struct {
        const char* name;
        std::function<void()> touches;
        Journal changes;
    } cases[] = {
        {"press, move out, release out",
         [this] {
             // The release happens outside, so RELEASE is raised but no click follows.
             began(1, 10, 10);
             frame();
             moved(1, 300, 300);
             frame();
             ended(1, 300, 300);
             frame();
         },
         {"PRESS IDLE PRESSED", "LEAVE PRESSED PRESSED_OUTSIDE", "RELEASE PRESSED_OUTSIDE IDLE"}},
        {"press, move inside, release",
         [this] {
             began(1, 10, 10);
             frame();
             moved(1, 20, 20);
             frame();
             ended(1, 20, 20);
             frame();
         },
         {"PRESS IDLE PRESSED", "RELEASE PRESSED IDLE", "CLICK", "onClick button"}},
        {"a second touch while one presses",
         [this] {
             // Pointer 2 goes down and up on the button while pointer 1 holds it. It adds no
             // entry, so the button belongs to the first pointer until that one is lifted.
             began(1, 10, 10);
             frame();
             began(2, 20, 20);
             frame();
             ended(2, 20, 20);
             frame();
             ended(1, 10, 10);
             frame();
         },
         {"PRESS IDLE PRESSED", "RELEASE PRESSED IDLE", "CLICK", "onClick button"}},
        {"a press outside", [this] { tap(1, 300, 300); }, {}},
    };
    for (const auto& c : cases) {
        // The cases share one button, so each starts with an empty journal and must leave the
        // button IDLE for the next.
        journal().clear();
        c.touches();
        EXPECT_EQ(journal(), c.changes) << c.name;
        EXPECT_EQ(m_button->state(), Clickable::IDLE) << c.name;
    }
}

TEST_F(ClickableTest, WithoutConsumingAnEnclosingInputStillGetsInput) {
    m_button->setConsumeInput(false);
    ecs::Entity* panel = area("panel", nullptr, 0, 0, 200, 200, new ecs::Input);
    // The button moves under the panel, and the panel is then registered as the root of an input
    // hierarchy. That gives its events a path from panel to button and back.
    m_entity->setParent(panel);
    settle();
    ecs::Selection selection;
    selection.root = panel;
    m_input->addHierarchy(selection);
    tap(1, 10, 10);
    // The button acts between the panel's PREVIEW and INPUT phases. Neither phase is marked
    // consumed, unlike what an entity behind a consuming button sees.
    EXPECT_EQ(journal(),
              (Journal{"panel PREVIEW DOWN 1 in 0,0", "PRESS IDLE PRESSED", "panel INPUT DOWN 1 in 0,0",
                       "panel PREVIEW UP 1 in 0,0", "RELEASE PRESSED IDLE", "CLICK", "onClick button",
                       "panel INPUT UP 1 in 0,0"}));
}

TEST_F(ClickableTest, APressAlreadyConsumedLeavesTheButtonIdle) {
    // The cover's layer gets a depth of 60000 so that it receives the tap ahead of the button.
    setLayerDepth("popup0", 60000);
    const Ptr<ecs::Entity> cover = new ecs::Entity("cover");
    cover->addComponent(new test::Box(0, 0, 100, 100));
    cover->addComponent(new ecs::Layer(lang::Identifier("popup0")));
    // This clickable has no listener and no callback, so its own press and click write nothing. An
    // entry in the journal could only come from the button below.
    const Ptr<Clickable> covering = new Clickable;
    cover->addComponent(covering.get());
    m_root->addChild(cover.get());
    settle();
    tap(1, 10, 10);
    EXPECT_EQ(journal(), Journal{}) << "the button below never changed";
    EXPECT_EQ(m_button->state(), Clickable::IDLE);
    // The covering button went through a full press and release, which brings it back to IDLE.
    EXPECT_EQ(covering->state(), Clickable::IDLE);
}

TEST_F(ClickableTest, DisablingTwiceRaisesOneChangeAndSwallowsEventsUntilEnabled) {
    // The second call finds the button already disabled and raises nothing, and the tap while
    // disabled leaves no trace either. Enabling returns to IDLE, after which a tap clicks as
    // usual.
    m_button->disable();
    m_button->disable();
    tap(1, 10, 10);
    m_button->enable();
    EXPECT_EQ(journal(), (Journal{"DISABLE IDLE DISABLED", "ENABLE DISABLED IDLE"}));
    EXPECT_TRUE(m_button->enabled());
    journal().clear();
    tap(1, 10, 10);
    EXPECT_EQ(journal(), (Journal{"PRESS IDLE PRESSED", "RELEASE PRESSED IDLE", "CLICK", "onClick button"}));
}

TEST_F(ClickableTest, TheMouseHoversPressesAndReleasesIntoHover) {
    m_input->mouseMove(10, 10);
    frame();
    m_input->keyDown(ecs::InputSystem::MOUSE_KEY);
    frame();
    m_input->keyUp(ecs::InputSystem::MOUSE_KEY);
    frame();
    m_input->mouseMove(300, 300);
    frame();
    // The mouse is still over the button after the key goes up, so the release leads to HOVER; a
    // touch released inside leads to IDLE. The click is raised in both cases.
    EXPECT_EQ(journal(), (Journal{"ENTER IDLE HOVER", "PRESS HOVER PRESSED", "RELEASE PRESSED HOVER", "CLICK",
                                  "onClick button", "LEAVE HOVER IDLE"}));
}

/// Buttons that change their look: a sprite and an image button or a scale button beside the clickable.
class ButtonSkinTest : public ClickableTest {
protected:
    void SetUp() override {
        ClickableTest::SetUp();
        m_sheet = new game::SpriteSheet(nullptr);
        // The five sprites share one rectangle, so the tests tell them apart by name only.
        for (const char* name : {"normal", "idle", "hover", "down", "off"}) {
            m_sheet->createSprite(name, 0, 0, 100, 50, 0, 0, game::Sprite::ROTATION_NONE);
        }
    }

    /// A sprite showing "normal" and an image button with the given names, on the button's entity.
    ecs::Sprite* skin(const std::string& idle, const std::string& hover, const std::string& pressed,
                      const std::string& disabled) {
        // The sprite shows "normal" before the image button is attached, which makes "normal" the
        // picture to keep for states without a name. Attaching them in the other order would give
        // the image button no sprite to start from.
        auto* sprite = new ecs::Sprite;
        m_entity->addComponent(sprite);
        sprite->setSprite(m_sheet->getSprite("normal"));
        auto* image = new ecs::ImageButton;
        image->setIdle(idle);
        image->setHover(hover);
        image->setPressed(pressed);
        image->setDisabled(disabled);
        m_entity->addComponent(image);
        settle();
        return sprite;
    }

    Ptr<game::SpriteSheet> m_sheet;
};

TEST_F(ButtonSkinTest, AnImageButtonShowsTheSpriteOfEachState) {
    ecs::Sprite* sprite = skin("idle", "hover", "down", "off");
    // The first entry is read before any input: attaching alone already replaced "normal" by
    // "idle".
    std::vector<std::string> shown{sprite->spriteName()};
    const auto note = [&] { shown.push_back(sprite->spriteName()); };
    began(1, 10, 10);
    frame();
    note();
    moved(1, 300, 300);
    frame();
    note();
    ended(1, 300, 300);
    frame();
    note();
    // No frame runs between these calls and the notes, so the sprite has to change within
    // disable() and enable() themselves.
    m_button->disable();
    note();
    m_button->enable();
    note();
    // The third entry is the press dragged outside, which shows "idle" and not "down".
    EXPECT_EQ(shown, (std::vector<std::string>{"idle", "down", "idle", "idle", "off", "idle"}));
}

TEST_F(ButtonSkinTest, EmptyNamesKeepTheNormalSprite) {
    ecs::Sprite* sprite = skin("", "", "", "");
    EXPECT_EQ(sprite->spriteName(), "normal");
    began(1, 10, 10);
    frame();
    EXPECT_EQ(sprite->spriteName(), "normal") << "pressed without a \"pressed\" sprite";
    ASSERT_NE(sprite->getSprite(), nullptr);
    ended(1, 10, 10);
    frame();
    EXPECT_EQ(sprite->spriteName(), "normal");
}

TEST_F(ButtonSkinTest, EmptyNamesKeepASpriteGivenAfterAttach) {
    ecs::Sprite* sprite = skin("", "", "", "");
    // Set after attaching, so the image button must not fall back to the "normal" it first saw,
    // neither on press and release nor on disable and enable.
    sprite->setSprite(m_sheet->getSprite("hover")); // as a screen shows its kart on the button
    began(1, 10, 10);
    frame();
    EXPECT_EQ(sprite->spriteName(), "hover");
    ended(1, 10, 10);
    frame();
    EXPECT_EQ(sprite->spriteName(), "hover");
    m_button->disable();
    m_button->enable();
    EXPECT_EQ(sprite->spriteName(), "hover");
}

TEST_F(ButtonSkinTest, AfterItsOwnSpriteAnEmptyNameShowsTheSpriteGivenBeforeIt) {
    ecs::Sprite* sprite = skin("", "", "down", "");
    // Only "pressed" has a sprite of its own. While it shows, the image button has to remember
    // what it replaced: the release brings back "hover", not the "normal" present at attach.
    sprite->setSprite(m_sheet->getSprite("hover"));
    began(1, 10, 10);
    frame();
    EXPECT_EQ(sprite->spriteName(), "down");
    ended(1, 10, 10);
    frame();
    EXPECT_EQ(sprite->spriteName(), "hover");
}

TEST_F(ButtonSkinTest, AnImageButtonWithoutASpriteSaysSoAndChangesNothing) {
    // The capture must exist before the component is added, because the first of the three
    // messages is written on attach. The other two come from the state changes of the tap; the
    // click itself adds none.
    support::LogCapture log;
    m_entity->addComponent(new ecs::ImageButton);
    settle();
    tap(1, 10, 10);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "ImageButton", "ImageButton requires a Sprite"), 3)
        << "attach, press and release";
}

TEST_F(ButtonSkinTest, AScaleButtonRestsAtItsIdleScaleAndTweensLinearlyOnPressAndRelease) {
    m_entity->addComponent(new ecs::ScaleButton);
    settle();
    // Without rotation, entry (0, 0) of the matrix is the horizontal scale.
    const auto scale = [this] { return m_entity->getTransform().matrix(0, 0); };
    EXPECT_FLOAT_EQ(scale(), 0.7f);
    began(1, 10, 10);
    // The frame that handles the press already advances the tween: half the duration gives 0.7 +
    // 0.3 x 0.5 = 0.85.
    frame(1.0f / 24); // half of 1/12 s
    EXPECT_FLOAT_EQ(scale(), 0.85f);
    frame(1.0f / 24);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    frame(1.0f / 24);
    EXPECT_FLOAT_EQ(scale(), 1.0f) << "the tween clamps at its end";
    ended(1, 10, 10);
    // One frame of the full duration brings the scale all the way back, vertically as well.
    frame(1.0f / 12);
    EXPECT_FLOAT_EQ(scale(), 0.7f);
    EXPECT_FLOAT_EQ(m_entity->getTransform().matrix(1, 1), 0.7f);
}

TEST(ScaleButtonTweens, LinearAndEaseOutClampAtTheirEnds) {
    // The functions are called directly with a time fraction, a start and an end. At half time
    // linear has covered 50% of the way and tween0 about 71%, giving roughly 0.912. Fractions
    // above 1 must stop at the end value instead of overshooting.
    const struct {
        ecs::ScaleButton::Function function;
        float t, expected;
    } cases[] = {
        {&ecs::ScaleButton::linear, 0, 0.7f},
        {&ecs::ScaleButton::linear, 0.5f, 0.85f},
        {&ecs::ScaleButton::linear, 3, 1},
        {&ecs::ScaleButton::tween0, 0, 0.7f},
        {&ecs::ScaleButton::tween0, 0.5f, 0.7f + 0.3f * 0.70710678f},
        {&ecs::ScaleButton::tween0, 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.function(c.t, 0.7f, 1.0f), c.expected) << c.t;
    }
}

} // namespace
