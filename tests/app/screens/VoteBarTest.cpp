// The vote bar on the headless screen against the local game server: dragging karts into the slots, the
// submit button, the vote request and what each kind of reply leads to.

#include "app/screens/BarScreenFixture.h"

#include <Components/DropTarget.h>
#include <Components/Droppable.h>
#include <Components/DroppableSystem.h>
#include <core/SharedSelectionState.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <ecs/animation/Animation.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <gtest/gtest.h>
#include <screens/MainNetworkErrorState.h>
#include <screens/MainRaceState.h>
#include <screens/MainState.h>
#include <screens/MainVoteState.h>
#include <screens/ScreenSupport.h>

namespace {

/// Race 7 is open for the vote until second 100 and runs until second 200 with `defaultKarts` (a JSON
/// array) when nobody voted; `failures` (a JSON array) scripts the server's failures.
std::string voteScenario(const std::string& failures = "[]", const std::string& defaultKarts = "[]") {
    // Both arguments are pasted in unquoted, so each must be a complete JSON array. The failures
    // come first among the parameters but last in the text.
    return R"({"launchAt": 100000, "races": [{"raceId": 7, "track": "CANYON", "announceAt": 0, "startAt": 100,
        "endAt": 200, "defaultKarts": )" +
           defaultKarts + R"(}], "failures": )" + failures + "}";
}

// Drives the bar with touches and compares the three places that must agree about a kart: the
// shared selection, the children of the slot entities and the children of the island. A test
// starts the server first, then opens the bar empty or with a choice, then drags or submits and
// runs frames until the result shows.
class VoteBarTest : public apptest::BarScreenFixture {
protected:
    // Null whenever the bar is closed, which a server reply can bring about during any frame; the
    // waiting loops test it before they use it.
    MainVoteState* bar() const { return Singleton<MainVoteState>::m_instance; }
    // A reference into the shared selection, so assigning to it sets the choice. An empty string
    // stands for an empty slot, and index 0 belongs to "slot01".
    std::array<std::string, 3>& voted() const {
        return Singleton<SharedSelectionState>::m_instance->votedKarts;
    }
    std::string kart(int index) { return app().getKartIds().at(static_cast<std::size_t>(index)); }

    // Needs an open bar, since bar() is dereferenced unchecked.
    ecs::Clickable* submitButton() const {
        return screens::findComponent<ecs::Clickable>(bar()->m_root, "btnSubmit");
    }

    /// The kart in `slot`, or "" when the slot is empty.
    std::string kartIn(const std::string& slot) const {
        ecs::Entity* entity = find(slot);
        return entity && entity->firstChild() ? entity->firstChild()->name() : "";
    }

    /// The kart entity `id` on the island, or null.
    static ecs::Entity* islandKart(const std::string& id) {
        ecs::Entity* karts = find("karts");
        for (ecs::Entity* kart = karts ? karts->firstChild() : nullptr; kart; kart = kart->nextSibling()) {
            // A kart that is still listed but not attached does not count as being on the island.
            // Without "karts" in the scene the loop does not run and the result is null.
            if (kart->name() == id && kart->isAttached()) {
                return kart;
            }
        }
        return nullptr;
    }

    /// Drags the kart `id` from wherever it is to the centre of `target`, then lets the drop and the
    /// rebuilding of the kart settle.
    void dragKart(const std::string& id, ecs::Entity* target) {
        const std::optional<math::float2> to = centreOf(target);
        ASSERT_TRUE(to);
        dragKartTo(id, *to);
    }

    /// dragKart to a point of the screen, in pixels.
    void dragKartTo(const std::string& id, const math::float2& to) {
        ecs::Entity* kart = islandKart(id);
        // The island is searched first, then the slots, so one helper serves for dragging karts in
        // and for dragging them out again.
        if (!kart) {
            for (const char* slot : {"slot01", "slot02", "slot03"}) {
                ecs::Entity* holder = find(slot);
                if (holder && holder->firstChild() && holder->firstChild()->name() == id) {
                    kart = holder->firstChild();
                }
            }
        }
        ASSERT_TRUE(kart && kart->firstChild()) << id;
        // The drag starts at the kart's first child, not at the kart entity itself, so a kart
        // without a child fails the check above.
        const std::optional<math::float2> from = centreOf(kart->firstChild());
        ASSERT_TRUE(from);
        dragPixels(*from, to);
        frames(12);
    }

    /// Puts the three kart ids in the selection, as the last choice left them, and opens the bar.
    void startWithChoice(const std::array<std::string, 3>& karts) {
        startOnMainScreen();
        // The choice has to be in the selection before the bar is built, because the bar fills its
        // slots from it. The main screen then opens the bar by itself while the vote is open, so
        // waiting is enough.
        voted() = karts;
        ASSERT_TRUE(framesUntil([this] { return bar() && bar()->m_root->isAttached(); }));
        frames(3);
    }

    // Only taps. The vote is still pending afterwards, and callers run frames until votePending()
    // is false.
    void pressSubmit() { ASSERT_TRUE(tap("btnSubmit")); }
};

TEST_F(VoteBarTest, TheButtonIsEnabledOnceThreeSlotsHoldKartsAndADropPlaysTheKartsSound) {
    startServer(voteScenario());
    startOnBar<MainVoteState>();
    ASSERT_FALSE(submitButton()->enabled());
    const char* slots[] = {"slot01", "slot02", "slot03"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(slots[n]);
        // Drops the records of the earlier rounds, so that the count of one below belongs to this
        // drop.
        clearRecords();
        auto* target = screens::findComponent<dmma::DropTarget>(find(slots[n]), slots[n]);
        ASSERT_NE(target, nullptr);
        // Set up before the drag so that it is in place when the drop fires; the result is read
        // through the pointer afterwards.
        const auto played = noteSound(target->onDrop, app().getDescription(kart(n))->abilityClipName);
        dragKart(kart(n), find(slots[n]));
        EXPECT_EQ(kartIn(slots[n]), kart(n));
        EXPECT_EQ(voted()[static_cast<std::size_t>(n)], kart(n));
        EXPECT_EQ(logCount(lang::log::PRIORITY_INFO, "MainState", "Dropped " + kart(n) + " on " + slots[n]),
                  1);
        EXPECT_TRUE(*played) << "the kart's ability sound";
        // After the first and second drop (n = 0 and 1) the button must still be disabled; only
        // the third enables it.
        EXPECT_EQ(submitButton()->enabled(), n == 2);
    }
    capture("vote-bar-three-karts.png");
}

TEST_F(VoteBarTest, AKartHeldWhileTheBarClosesLeavesWithTheBar) {
    startServer(voteScenario());
    startOnBar<MainVoteState>();
    // The kart is read after the bar that owned it has closed, so the test keeps its own hold on
    // it.
    const lang::Ptr<ecs::Entity> held = islandKart(kart(0));
    ASSERT_TRUE(held && held->firstChild());
    const std::optional<math::float2> from = centreOf(held->firstChild());
    ASSERT_TRUE(from);
    // The finger presses, moves far enough to pick the kart up, and stays down.
    const framework::TouchEvent down{++m_touchId, static_cast<std::int32_t>(from->x),
                                     static_cast<std::int32_t>(from->y)};
    m_touches.touchBegan(down);
    frames();
    // The finger goes up by 10, 20, 30 and 40 pixels from the press, with a frame after each move
    // so that the drag is seen step by step.
    for (int step = 1; step <= 4; ++step) {
        m_touches.touchMoved({down.id, down.x, down.y - 10 * step});
        frames();
    }
    auto* drags = static_cast<dmma::DroppableSystem*>(ecs::host::getSystem(dmma::DroppableSystem::TYPE));
    ASSERT_NE(drags, nullptr);
    // A carried kart hangs under the drag root and not under the island. That is why closing the
    // bar has to deal with it separately.
    ASSERT_EQ(held->parent(), drags->dragRoot()) << "the kart is carried";

    // The bar closes (the main screen opens a new one, since the vote is still open).
    states().applyTransition("BACK");
    frames(2);
    EXPECT_FALSE(held->isAttached()) << "the held kart went with the bar";
    ASSERT_NE(drags->dragRoot(), nullptr);
    EXPECT_EQ(drags->dragRoot()->firstChild(), nullptr) << "a fresh drag root holds nothing";
    // The release arrives only after the bar has gone. It must not bring the kart back, so the
    // frames a normal drop gets are run before looking again.
    m_touches.touchEnded(down);
    frames(12);
    EXPECT_FALSE(held->isAttached());
}

TEST_F(VoteBarTest, ABarBuiltWithAChoiceShowsItsKartsInTheirSlots) {
    startServer(voteScenario());
    startWithChoice({kart(3), kart(4), kart(5)});
    EXPECT_EQ(kartIn("slot01"), kart(3));
    EXPECT_EQ(kartIn("slot02"), kart(4));
    EXPECT_EQ(kartIn("slot03"), kart(5));
    EXPECT_TRUE(submitButton()->enabled());
    // A kart is in one place only: once in a slot, it is missing from the island.
    EXPECT_EQ(islandKart(kart(3)), nullptr);
}

TEST_F(VoteBarTest, ADropOnAnOccupiedSlotReturnsTheKartToTheIsland) {
    startServer(voteScenario());
    startWithChoice({kart(0), "", ""});
    ASSERT_EQ(kartIn("slot01"), kart(0));
    dragKart(kart(1), find("slot01"));
    EXPECT_EQ(kartIn("slot01"), kart(0));
    EXPECT_NE(islandKart(kart(1)), nullptr);
    // The refused drop must leave the selection as it was, not just the picture; with one kart of
    // three the button stays disabled.
    EXPECT_EQ(voted()[0], kart(0));
    EXPECT_FALSE(submitButton()->enabled());
}

TEST_F(VoteBarTest, DraggingAKartOutOfASlotFreesTheSlotAndDisablesTheButton) {
    startServer(voteScenario());
    startWithChoice({kart(0), kart(1), kart(2)});
    ASSERT_TRUE(submitButton()->enabled());
    dragKartTo(kart(1), math::float2(512, 300)); // the sky above the island
    // Taking the kart out empties its entry in place: the choice becomes {kart 0, "", kart 2}, and
    // the others do not move up.
    EXPECT_EQ(voted()[1], "");
    EXPECT_EQ(kartIn("slot02"), "");
    const ecs::Sprite* emptySlot = screens::findComponent<ecs::Sprite>(bar()->m_root, "slot02");
    ASSERT_NE(emptySlot, nullptr);
    // The slot's own sprite has to show again once no kart covers it.
    EXPECT_TRUE(emptySlot->visible());
    EXPECT_FALSE(submitButton()->enabled());
    EXPECT_NE(islandKart(kart(1)), nullptr);
}

TEST_F(VoteBarTest, APressAfterTheVoteWasAcceptedSendsNoSecondVote) {
    gameserver::GameServer& server = startServer(voteScenario());
    startWithChoice({kart(0), kart(1), kart(2)});
    clearRecords();
    pressSubmit();
    // The bar may close in the same frame in which the answer arrives, so a missing bar also ends
    // the wait; asking for votePending() first would dereference null.
    ASSERT_TRUE(framesUntil([this] { return !bar() || !bar()->votePending(); }));
    ASSERT_EQ(server.received("/selectcontestants").size(), 1u);
    // The answer came before the frame that closes the bar: a second tap on the button meets it there.
    if (bar()) {
        tap("btnSubmit");
        frames(30);
    }
    // Counted over the whole test: the tap after the acceptance may add neither a request nor a
    // second start event.
    EXPECT_EQ(server.received("/selectcontestants").size(), 1u);
    EXPECT_EQ(analyticsEvents("race_started").size(), 1u);
}

TEST_F(VoteBarTest, TwoPressesSendOneVoteWhoseAcceptanceStartsTheRace) {
    gameserver::GameServer& server = startServer(voteScenario());
    startWithChoice({kart(0), kart(1), kart(2)});
    clearRecords();
    pressSubmit();
    // The second press comes while the first vote may still be on its way, and the server must see
    // one request only.
    pressSubmit();
    ASSERT_TRUE(framesUntil([this] { return !bar() || !bar()->votePending(); }));

    const auto votes = server.received("/selectcontestants");
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0].status, 200);
    EXPECT_EQ(app().getState()["upcomingRace"]["selectedKarts"][0ul].getString(), kart(0));
    auto* flag = screens::findComponent<ecs::Animation>(find("AnimationRoot"), "RaceStartAnimation");
    ASSERT_NE(flag, nullptr);
    EXPECT_NE(flag->animations.findActiveControl("GREEN_GO_FLAG_ANIM"), nullptr);
    const auto started = analyticsEvents("race_started");
    ASSERT_EQ(started.size(), 1u);
    const std::map<std::string, std::string> expected = {
        {"kart1", kart(0)},         {"kart2", kart(1)},         {"kart3", kart(2)},
        {"kart1_scanned", "false"}, {"kart2_scanned", "false"}, {"kart3_scanned", "false"},
        {"race_number", "7"},       {"race_count", "0"}};
    EXPECT_EQ(started[0].parameters, expected);

    // No vote is needed any more: the bar puts the karts back on the island and leaves for the race bar.
    ASSERT_TRUE(framesUntil([] { return Singleton<MainRaceState>::m_instance != nullptr; }, 60));
    EXPECT_EQ(bar(), nullptr);
    frames(3);
    for (int n = 0; n < 3; ++n) {
        ecs::Entity* back = islandKart(kart(n));
        ASSERT_NE(back, nullptr) << kart(n);
        // During the race the karts stand on the island without a Droppable, so they can no longer
        // be dragged.
        EXPECT_EQ(screens::componentOf<dmma::Droppable>(back), nullptr);
    }
}

TEST_F(VoteBarTest, AVoteSentAfterTheStartIsRefusedAndTheBarLeavesSayingTheVoteHasClosed) {
    // The race runs with the karts nobody chose, and the user picked one of them too.
    gameserver::GameServer& server =
        startServer(voteScenario("[]", R"(["1.AmberArrow", "5.EmberExpress", "6.FlintFlyer"])"));
    startWithChoice({kart(0), kart(1), kart(2)});
    // The test rests on this: the user's first kart is also one of the race's default karts.
    // Should the order of the ids change, the flag check below would lose its point.
    ASSERT_EQ(kart(0), "1.AmberArrow");
    // The main screen may already have popups of its own, so the alert is counted against this
    // number and not against zero.
    const std::size_t popupsBefore = Singleton<MainState>::m_instance->m_popups.size();
    // The clock reaches second 100, the start of the race, while the bar still shows an open vote.
    // Only the server knows better, and it answers with status 400.
    server.advanceClock(100); // the race starts; the program has not asked since
    pressSubmit();
    ASSERT_TRUE(framesUntil([] { return Singleton<MainRaceState>::m_instance != nullptr; }, 300))
        << "the refused vote brought a fresh state, which closed the bar";

    const auto votes = server.received("/selectcontestants");
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0].status, 400);
    EXPECT_EQ(bar(), nullptr);
    EXPECT_TRUE(analyticsEvents("race_started").empty());
    frames(3);
    ASSERT_EQ(Singleton<MainState>::m_instance->m_popups.size(), popupsBefore + 1);
    ecs::Entity* alert = Singleton<MainState>::m_instance->m_popups.back();
    EXPECT_EQ(screens::findComponent<ecs::Label>(alert, "label")->text(),
              "The vote for this race has closed.");
    frames(30); // the karts of the slots are back on the island, decorated: none was voted into the race
    std::size_t karts = 0;
    for (ecs::Entity* kart = find("karts")->firstChild(); kart; kart = kart->nextSibling(), ++karts) {
        auto* flag = screens::findComponent<ecs::Sprite>(kart, "flag");
        // The default kart the user had chosen also shows no flag, since the race did not come
        // from this vote.
        ASSERT_NE(flag, nullptr) << kart->name();
        EXPECT_FALSE(flag->visible()) << kart->name();
    }
    // The count rules out a doubled kart as well as a lost one; the loop below then looks for the
    // three from the slots by id.
    EXPECT_EQ(karts, app().getKartIds().size()) << "every kart is on the island, the three of the slots too";
    for (int n = 0; n < 3; ++n) {
        EXPECT_NE(islandKart(kart(n)), nullptr) << kart(n);
    }
    capture("vote-bar-closed.png");
    // Taps the close button of this alert by its position, since other popups may have a button of
    // the same name.
    const std::optional<math::float2> close = centreOf(alert->findEntityByName("close"));
    ASSERT_TRUE(close);
    tapPixels(*close);
    frames(3);
    EXPECT_EQ(Singleton<MainState>::m_instance->m_popups.size(), popupsBefore);
}

// One scripted failure of the vote request and where it must lead. The name becomes part of the
// test's name, so it may hold only letters and digits; the failure is a single JSON object, which
// the test wraps in an array.
struct VoteReplyCase {
    const char* name;
    const char* failure;
    bool forceUpdate;
    bool networkError;
};

// Takes all helpers from VoteBarTest and adds only the parameter, so its cases start and submit
// just as the tests above do.
class VoteReplyTest : public VoteBarTest, public ::testing::WithParamInterface<VoteReplyCase> {};

TEST_P(VoteReplyTest, EachKindOfReplyLeadsWhereItShould) {
    const VoteReplyCase& c = GetParam();
    startServer(voteScenario(std::string("[") + c.failure + "]"));
    startWithChoice({kart(0), kart(1), kart(2)});
    pressSubmit();
    ASSERT_TRUE(framesUntil([this] { return !bar() || !bar()->votePending(); }));
    frames(4);
    EXPECT_EQ(app().isForceUpdateNeeded(), c.forceUpdate);
    // An answer with a status, 409 or 500, keeps the bar open. A body that is not JSON or a
    // refused connection leads to the network error screen instead.
    EXPECT_EQ(Singleton<MainNetworkErrorState>::m_instance != nullptr, c.networkError);
    if (c.networkError) {
        // The main screen rebuilt every kart on the island.
        for (int n = 0; n < 3; ++n) {
            EXPECT_NE(islandKart(kart(n)), nullptr) << kart(n);
        }
    } else {
        // After a status failure the choice is still in the slots and the button is enabled, so
        // the user can press again, and no race was reported as started.
        ASSERT_NE(bar(), nullptr);
        EXPECT_EQ(kartIn("slot01"), kart(0));
        EXPECT_EQ(voted()[2], kart(2));
        EXPECT_TRUE(submitButton()->enabled());
        EXPECT_TRUE(analyticsEvents("race_started").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VoteReplyTest,
    ::testing::Values(
        VoteReplyCase{"ForceUpdate", R"({"path": "/selectcontestants", "kind": "status", "status": 409})",
                      true, false},
        VoteReplyCase{"ServerError", R"({"path": "/selectcontestants", "kind": "status", "status": 500})",
                      false, false},
        VoteReplyCase{"NotJson", R"({"path": "/selectcontestants", "kind": "notJson"})", false, true},
        VoteReplyCase{"Refused", R"({"path": "/selectcontestants", "kind": "refuse", "refuseMs": 300})",
                      false, true}),
    [](const ::testing::TestParamInfo<VoteReplyCase>& param) { return std::string(param.param.name); });

TEST_F(VoteBarTest, FramesGoOnWhileTheServerTakesItsTime) {
    startServer(voteScenario(R"([{"path": "/selectcontestants", "kind": "slow", "delayMs": 300000}])"));
    startWithChoice({kart(0), kart(1), kart(2)});
    pressSubmit();
    // Waits until the server really holds the answer back; frames counted before that would not
    // show that the program runs on during the wait.
    ASSERT_TRUE(framesUntil([this] { return m_server->heldAnswers() > 0; }));
    int framesWhileWaiting = 0;
    // The limit ends the loop at 21 frames, just enough for the check below. If the vote ended
    // after 5 frames, the count would stay at 5 and the check would fail.
    while (bar() && bar()->votePending() && framesWhileWaiting <= 20) {
        frames();
        ++framesWhileWaiting;
    }
    EXPECT_GT(framesWhileWaiting, 20);
    // Lets the held answer go now instead of waiting out the scripted delay, and the vote must
    // then complete as usual.
    m_server->releaseHeldAnswers();
    ASSERT_TRUE(framesUntil([this] { return !bar() || !bar()->votePending(); }));
    EXPECT_EQ(analyticsEvents("race_started").size(), 1u);
}

} // namespace
