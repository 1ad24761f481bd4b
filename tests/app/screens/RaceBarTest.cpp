// The race bar on the headless screen against the local game server: the race-event popup, its countdown
// and time-out, and the claims by tap and by scan with the popups their replies open.

#include "app/screens/BarScreenFixture.h"

#include <Components/Qr.h>
#include <core/Util.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/ui/Label.h>
#include <gtest/gtest.h>
#include <lang/System.h>
#include <lang/WeakPtr.h>
#include <screens/MainRaceState.h>
#include <screens/MainState.h>
#include <screens/ScreenSupport.h>

namespace {

// Names no resolution, and such an event is claimed by a tap.
const char* const RACE_BAR_TAP_EVENT =
    R"({"at": 0, "duration": 30, "incidentId": "boost1", "kart": "1.AmberArrow",
    "type": "BOOST", "points": 50})";
// Its kart has to be the one that the code QR-BOLT stands for in the scenario below, or the scan
// would not match the event.
const char* const RACE_BAR_SCAN_EVENT =
    R"({"at": 0, "duration": 30, "incidentId": "drift1", "kart": "2.BoltBuggy",
    "type": "DRIFTING", "points": 80, "resolution": "SCAN"})";

/// Race 9 runs from second 0 to 600 with the race event `event`; `failures` scripts the server.
std::string raceBarScenario(const std::string& event, const std::string& failures = "[]") {
    // The event goes into the array as it is, so a caller can pass several joined by commas. The
    // failures must be a whole JSON array.
    return R"({"launchAt": 100000, "glimmets": {"QR-BOLT": "2.BoltBuggy"},
        "races": [{"raceId": 9, "track": "HARBOUR", "announceAt": 0, "startAt": 0, "endAt": 600,
                   "defaultKarts": ["1.AmberArrow", "2.BoltBuggy", "3.CinderCruiser"], "events": [)" +
           event + R"(]}], "failures": )" + failures + "}";
}

// The time is in the test's hands here: countdowns move only through advanceSeconds, while frames
// alone just let the program work. A typical test starts the race, acts on the top popup and
// compares the popup list, the labels and the analytics events.
class RaceBarTest : public apptest::BarScreenFixture {
protected:
    void SetUp() override {
        BarScreenFixture::SetUp();
        // Race events end on the monotonic clock: the test moves it.
        lang::System::stopClock();
    }
    void TearDown() override {
        // The fixture is taken down while the clock still stands, and only then does the clock run
        // again for the tests that follow.
        BarScreenFixture::TearDown();
        lang::System::startClock();
    }

    // Null when no race bar is open, which the tests use to see that it has left.
    static MainRaceState* bar() { return Singleton<MainRaceState>::m_instance; }
    // The list belongs to the main screen under the bar, so that screen must be live. It is handed
    // out by reference and always shows the present popups.
    static std::vector<ecs::Entity*>& popups() { return Singleton<MainState>::m_instance->m_popups; }
    // New popups are added at the back, so the last one is on top.
    static ecs::Entity* topPopup() { return popups().empty() ? nullptr : popups().back(); }
    /// Whether `count` popups are open and the top one has attached.
    static bool popupsOpenAndAttached(std::size_t count) {
        // Being in the list is not enough: a popup can be listed before it is attached, and only
        // then is it ready to be tapped.
        const ecs::Entity* top = topPopup();
        return popups().size() == count && top && top->isAttached();
    }

    // A missing label gives "(none)" instead of a crash, which differs from a label that is there
    // but empty.
    static std::string labelOf(ecs::Entity* root, const std::string& name) {
        auto* label = screens::findComponent<ecs::Label>(root, name);
        return label ? label->text() : "(none)";
    }
    static std::string spriteOf(ecs::Entity* root, const std::string& name) {
        auto* sprite = screens::findComponent<ecs::Sprite>(root, name);
        return sprite ? sprite->spriteName() : "(none)";
    }
    // The layer's name follows the popup's depth: "popup0" for the lowest one, "popup1" for one
    // opened over it.
    static std::string layerOf(ecs::Entity* popup) {
        auto* layer = screens::componentOf<ecs::Layer>(popup);
        return layer ? layer->layer().text() : "(none)";
    }

    /// Starts on the race bar with its race-event popup open and attached.
    void startRace(const std::string& event, const std::string& failures = "[]") {
        // The reference to the server is dropped here, so tests that look at the requests it
        // received do these steps themselves. A failed assertion ends only this helper and not the
        // test that called it.
        startServer(raceBarScenario(event, failures));
        startOnBar<MainRaceState>();
        ASSERT_TRUE(framesUntil([] { return popupsOpenAndAttached(1); }, 120));
        frames(2);
    }

    /// Taps the entity `name` of `popup`.
    void tapIn(ecs::Entity* popup, const std::string& name) {
        // The tap goes to the entity's place on the screen, so a popup lying over it would take
        // the tap instead.
        const std::optional<math::float2> centre = centreOf(popup->findEntityByName(name));
        ASSERT_TRUE(centre) << name;
        tapPixels(*centre);
    }

    void advanceSeconds(int seconds) {
        // The clock counts in microseconds. The widening to 64 bits comes before the
        // multiplication, which would leave 32 bits from 2148 seconds on. The two frames after it
        // let the labels follow.
        lang::System::advanceStoppedClock(static_cast<std::int64_t>(seconds) * 1000000);
        frames(2);
    }

    using Parameters = std::map<std::string, std::string>;

    /// The analytics events `name` as their parameters.
    std::vector<Parameters> sent(const std::string& name) const {
        // Keeps the parameters alone, so a test can compare the whole list at once; an extra event
        // or parameter then fails as well.
        std::vector<Parameters> parameters;
        for (const auto& event : analyticsEvents(name)) {
            parameters.push_back(event.parameters);
        }
        return parameters;
    }
};

TEST_F(RaceBarTest, ARaceEventPopupShowsItsPointsTypeAndKart) {
    startRace(RACE_BAR_TAP_EVENT);
    ecs::Entity* popup = topPopup();
    EXPECT_EQ(layerOf(popup), "popup0");
    EXPECT_EQ(labelOf(popup, "points"), "+50 points");
    EXPECT_EQ(labelOf(popup, "heading"), app().getIncidentDescription("BOOST")->title);
    EXPECT_EQ(spriteOf(popup, "incidentIcon"), app().getIncidentDescription("BOOST")->logoSprite);
    EXPECT_EQ(spriteOf(popup, "kartIcon"), app().getDescription("1.AmberArrow")->iconSprite);
    EXPECT_EQ(labelOf(popup, "subheading"), "Get race event bonus!");
    EXPECT_EQ(spriteOf(popup, "action"), "EVENT_BUTTON_OK");
    EXPECT_EQ(labelOf(popup, "timeLeft"), "00:00:30");
    // The bar counts to the end of the race, 600 seconds away, and the popup to the end of its own
    // event, 30 seconds away. Both are whole because the clock stands still.
    EXPECT_EQ(labelOf(bar()->m_root, "countdown"), "00:10:00");
    EXPECT_EQ(spriteOf(bar()->m_root, "trackIcon"), app().getTrackDescription("HARBOUR")->raceSprite);
    capture("race-bar-event.png");
}

TEST_F(RaceBarTest, TheTimeLeftCountsDownAndRunsOutOnce) {
    startRace(RACE_BAR_TAP_EVENT);
    ecs::Entity* popup = topPopup();
    advanceSeconds(10);
    EXPECT_EQ(labelOf(popup, "timeLeft"), "00:00:20");
    EXPECT_NE(popup->findEntityByName("action"), nullptr);

    // 10 and 20 seconds together reach the event's 30, which is its very end and already counts as
    // over. The button and the kart are then removed from the popup, so a late tap has nothing to
    // hit.
    advanceSeconds(20);
    EXPECT_EQ(labelOf(popup, "timeLeft"), "00:00:00");
    EXPECT_EQ(popup->findEntityByName("action"), nullptr);
    EXPECT_EQ(popup->findEntityByName("kartIcon"), nullptr);
    EXPECT_EQ(labelOf(popup, "subheading"), "Time ran out for the race event");
    EXPECT_TRUE(app().isSoundPlaying("qyv_ui_disappear"));
    // The sound is stopped by hand, so it can be playing a second later only if it was started
    // again.
    app().stopSound("qyv_ui_disappear");
    advanceSeconds(1);
    EXPECT_FALSE(app().isSoundPlaying("qyv_ui_disappear")) << "the sound plays once";
    // Running out of time changes the popup's contents but does not close it.
    EXPECT_EQ(topPopup(), popup);
}

TEST_F(RaceBarTest, ARaceEventEndingBeforeTheClockBeganIsRefusedAndTheOpenOneCountsOn) {
    startRace(RACE_BAR_TAP_EVENT);
    ecs::Entity* popup = topPopup();
    // The same race event, now said to have ended 2^31 seconds ago: the time left to it would leave 32 bits
    // a second later.
    app().mergeState(util::JSON().parse(R"({"upcomingRace": {"raceIncidents": {"currentIncident": {
        "secondsToEnd": -2147483648, "kart": "1.AmberArrow", "incidentType": "BOOST", "points": 50,
        "resolution": "TAP", "incidentId": "boost1"}}}})"));
    // The count goes on from 30 to 29, so the end time taken at the start still holds and the
    // merged one was not used.
    advanceSeconds(1);
    EXPECT_EQ(labelOf(popup, "timeLeft"), "00:00:29");
    advanceSeconds(1);
    EXPECT_EQ(labelOf(popup, "timeLeft"), "00:00:28");
    EXPECT_NE(popup->findEntityByName("action"), nullptr);
}

TEST_F(RaceBarTest, AnEventClosedWithCancelIsNotShownAgain) {
    startRace(RACE_BAR_TAP_EVENT);
    tapIn(topPopup(), "cancel");
    // The event is still running, as the clock has not moved, so the bar has 30 frames in which it
    // could wrongly open the popup again.
    frames(30);
    EXPECT_TRUE(popups().empty());
    EXPECT_NE(bar(), nullptr);
}

TEST_F(RaceBarTest, TwoTapsBeforeTheReplySendOneClaimWhoseSuccessLeavesOnlyTheSuccessPopup) {
    // The claim's answer is held back by the server until the test releases it, so both taps and
    // the second popup fall within one pending claim.
    gameserver::GameServer& server = startServer(raceBarScenario(
        RACE_BAR_TAP_EVENT, R"([{"path": "/handleincident", "kind": "slow", "delayMs": 300000}])"));
    startOnBar<MainRaceState>();
    ASSERT_TRUE(framesUntil([] { return popupsOpenAndAttached(1); }, 120));
    frames(2);
    ecs::Entity* eventPopup = topPopup();
    tapIn(eventPopup, "action");
    // The first claim is still under way, so this tap must send nothing. The count of requests
    // below shows it.
    tapIn(eventPopup, "action");
    EXPECT_TRUE(bar()->claimPending());
    MainState::doScanPopup(false); // another popup on top, which the success closes too
    ASSERT_TRUE(releaseHeldAnswer());
    // The pending flag drops when the reply has been handled; the frames after it give the popups
    // time to close and open.
    ASSERT_TRUE(framesUntil([] { return !bar()->claimPending(); }));
    frames(3);

    EXPECT_EQ(server.received("/handleincident").size(), 1u);
    // The event popup and the scan popup are both gone, and the success popup takes the lowest
    // layer again.
    ASSERT_EQ(popups().size(), 1u);
    ecs::Entity* success = topPopup();
    EXPECT_EQ(labelOf(success, "pointsLabel"), "+50 points");
    EXPECT_EQ(spriteOf(success, "incidentIcon"), app().getIncidentDescription("BOOST")->logoSprite);
    EXPECT_EQ(layerOf(success), "popup0");
    // A claimed event is taken out of the state, so the bar has no reason to show it a second
    // time.
    EXPECT_FALSE(app().getRaceIncident());
    const Parameters incident = {{"type", "clickable"}, {"success", "true"}};
    EXPECT_EQ(sent("incident"), std::vector<Parameters>{incident});
    // A claim by tap reports no scan, even though a scan popup was open when it succeeded.
    EXPECT_TRUE(sent("glimmet_scanned").empty());

    tapIn(success, "action");
    frames(3);
    EXPECT_TRUE(popups().empty());
}

// One scripted reply to a claim and what should come of it. The name ends up in the test's name,
// and the failure is a single JSON object that the test puts into an array.
struct ClaimReplyCase {
    const char* name;
    const char* failure;
    bool errorPopup;
    bool forceUpdate;
};

class ClaimReplyTest : public RaceBarTest, public ::testing::WithParamInterface<ClaimReplyCase> {};

// A refused claim uses nothing up: the event stays open under the error, and its time runs on.
TEST_P(ClaimReplyTest, ARefusedClaimOpensTheErrorOverTheEventPopupWhichGoesOnCounting) {
    const ClaimReplyCase& c = GetParam();
    startRace(RACE_BAR_TAP_EVENT, std::string("[") + c.failure + "]");
    ecs::Entity* eventPopup = topPopup();
    tapIn(eventPopup, "action");
    ASSERT_TRUE(framesUntil([] { return !bar()->claimPending(); }));
    frames(3);
    EXPECT_EQ(app().isForceUpdateNeeded(), c.forceUpdate);
    // A reply that asks for an update is not reported as a failed claim: no error popup opens and
    // no analytics event is sent.
    if (!c.errorPopup) {
        EXPECT_EQ(popups().size(), 1u);
        EXPECT_TRUE(sent("incident").empty());
        return;
    }
    ASSERT_TRUE(popupsOpenAndAttached(2));
    ecs::Entity* error = topPopup();
    EXPECT_EQ(labelOf(error, "label"), "Oops! Could not claim the event bonus!");
    // The error lies one layer above the event popup, which is still open below it.
    EXPECT_EQ(layerOf(error), "popup1");
    const Parameters incident = {{"type", "clickable"}, {"success", "false"}};
    EXPECT_EQ(sent("incident"), std::vector<Parameters>{incident});

    tapIn(error, "close");
    frames(2);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(topPopup(), eventPopup);
    // 30 seconds less 5 leave 25, so the time kept counting from the event's start and did not
    // begin anew when the error closed.
    advanceSeconds(5);
    EXPECT_EQ(labelOf(eventPopup, "timeLeft"), "00:00:25");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ClaimReplyTest,
    ::testing::Values(
        ClaimReplyCase{"Refused", R"({"path": "/handleincident", "kind": "status", "status": 500})", true,
                       false},
        ClaimReplyCase{"NotJson", R"({"path": "/handleincident", "kind": "notJson"})", true, false},
        ClaimReplyCase{"ForceUpdate", R"({"path": "/handleincident", "kind": "status", "status": 409})",
                       false, true}),
    [](const ::testing::TestParamInfo<ClaimReplyCase>& param) { return std::string(param.param.name); });

TEST_F(RaceBarTest, ASuccessForAnEventThatEndedMeanwhileShowsTheEventTheBarShowed) {
    startRace(RACE_BAR_TAP_EVENT, R"([{"path": "/handleincident", "kind": "slow", "delayMs": 300000}])");
    tapIn(topPopup(), "action");
    // By the time the reply is handled, the state no longer holds the event, so the points must
    // come from what the bar itself kept.
    app().removeRaceIncident("boost1"); // the race event is gone before its reply comes
    ASSERT_TRUE(releaseHeldAnswer());
    ASSERT_TRUE(framesUntil([] { return !bar()->claimPending(); }));
    frames(3);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(labelOf(topPopup(), "pointsLabel"), "+50 points");
}

// The claim starts with a decoded code here and not with the button, which only opens the scan
// popup. The answer is held back so that a second decoded code can arrive meanwhile.
TEST_F(RaceBarTest, AScanClaimIsSentOnceForTheCodesDecodedWhileItIsUnderWay) {
    gameserver::GameServer& server = startServer(raceBarScenario(
        RACE_BAR_SCAN_EVENT, R"([{"path": "/handleincident", "kind": "slow", "delayMs": 300000}])"));
    startOnBar<MainRaceState>();
    ASSERT_TRUE(framesUntil([] { return popupsOpenAndAttached(1); }, 120));
    frames(2);
    ecs::Entity* eventPopup = topPopup();
    EXPECT_EQ(labelOf(eventPopup, "subheading"), "Scan this kart now to get race event bonus!");
    EXPECT_EQ(spriteOf(eventPopup, "action"), "EVENT_BUTTON_GLIMMET");
    // The first entry of the matrix is the horizontal scale: the scan button is drawn at 0.8 of
    // its size.
    EXPECT_FLOAT_EQ(eventPopup->findEntityByName("action")->getTransform().matrix(0, 0), 0.8f);

    tapIn(eventPopup, "action");
    frames(2);
    ASSERT_EQ(popups().size(), 2u) << "the scan popup";
    // Posts the same event that a decoded code brings, so no camera picture is needed.
    lang::event::post(dmma::Qr::QRCODE_DECODED, std::string("QR-BOLT"));
    frames(2);
    EXPECT_EQ(popups().size(), 1u) << "the scan popup closed";
    // The scan popup is closed by now but the claim is still pending, so this second code must not
    // lead to another request.
    lang::event::post(dmma::Qr::QRCODE_DECODED, std::string("QR-BOLT"));
    ASSERT_TRUE(releaseHeldAnswer());
    ASSERT_TRUE(framesUntil([] { return !bar()->claimPending(); }));
    frames(3);

    const auto claims = server.received("/handleincident");
    ASSERT_EQ(claims.size(), 1u);
    // The request carries the scanned code itself and not the kart that it stands for.
    EXPECT_NE(claims[0].body.find(R"("qrCode":"QR-BOLT")"), std::string::npos) << claims[0].body;
    EXPECT_EQ(labelOf(topPopup(), "pointsLabel"), "+80 points");
    const Parameters incident = {{"type", "glimmet"}, {"success", "true"}};
    EXPECT_EQ(sent("incident"), std::vector<Parameters>{incident});
    // A scan claim reports two events: the claim with the type "glimmet", and the scan with its
    // code and the kart it belongs to.
    const Parameters scanned = {{"success", "true"},
                                {"placement", "incident"},
                                {"glimmet_type", "2.BoltBuggy"},
                                {"qr_code", "QR-BOLT"}};
    EXPECT_EQ(sent("glimmet_scanned"), std::vector<Parameters>{scanned});
}

TEST_F(RaceBarTest, ABarThatGoesWhileItsClaimIsUnderWayTakesItsPopupsAndHearsNothing) {
    startRace(RACE_BAR_TAP_EVENT, R"([{"path": "/handleincident", "kind": "slow", "delayMs": 300000}])");
    // A weak pointer does not keep the popup alive, so the check below can also tell that it was
    // destroyed.
    const lang::WeakPtr<ecs::Entity> eventPopup = topPopup();
    tapIn(topPopup(), "action");
    ASSERT_TRUE(bar()->claimPending());
    screens::applyTransition("BACK");
    frames(2);
    // Either outcome will do: the popup is destroyed, or something still holds it but it is off
    // the screen.
    const lang::Ptr<ecs::Entity> closed = eventPopup.lock();
    EXPECT_TRUE(!closed || !closed->isAttached()) << "the bar's popup went with it";
    m_server.reset(); // the claim now fails, or is answered, with no bar of its own to hear it
    // Gives the end of the request 30 frames to arrive. A callback that still used the bar would
    // run in them.
    frames(30);
}

/// The race event that follows: from second 10, after the first has ended, for 30 seconds.
const char* const RACE_BAR_NEXT_EVENT =
    R"({"at": 10, "duration": 30, "incidentId": "boost2", "kart": "3.CinderCruiser",
    "type": "BOOST", "points": 40})";
/// The first race event, 5 seconds long.
const char* const RACE_BAR_SHORT_EVENT =
    R"({"at": 0, "duration": 5, "incidentId": "boost1", "kart": "1.AmberArrow",
    "type": "BOOST", "points": 50})";

// One way in which the first event comes to its end, with the number of popups it leaves open for
// the next event to replace.
struct NextEventCase {
    const char* name;
    /// The scripted failures of the claim, when the case claims the first event.
    const char* failures;
    // When false, the first event is left to time out and the scripted failures play no part.
    bool claimFirst;
    /// The popups open once the first event has ended.
    std::size_t popupsBefore;
};

class NextEventTest : public RaceBarTest, public ::testing::WithParamInterface<NextEventCase> {};

TEST_P(NextEventTest, ANewEventReplacesThePopupsOfOneThatIsOver) {
    const NextEventCase& c = GetParam();
    // Both events go into the race's list at once, five seconds long and from second 10 on, so
    // between them there is a gap with no event.
    startRace(std::string(RACE_BAR_SHORT_EVENT) + ", " + RACE_BAR_NEXT_EVENT, c.failures);
    if (c.claimFirst) {
        tapIn(topPopup(), "action");
        ASSERT_TRUE(framesUntil([] { return !bar()->claimPending(); }));
        frames(3);
    }
    // Brings the clock to second 5, the end of the first event, with its popup or the one that
    // followed it still open.
    advanceSeconds(5);
    ASSERT_TRUE(popupsOpenAndAttached(c.popupsBefore));
    if (!c.claimFirst) {
        // The event popup is at the front of the list. With a refused claim the error lies over
        // it, and that case expects 2 popups.
        EXPECT_EQ(labelOf(popups().front(), "subheading"), "Time ran out for the race event");
    }

    // The program asks for the next event at the first whole second of its clock 10 seconds after the first
    // state, when the server has it.
    m_server->useFakeClock(10);
    // 5 and 6 seconds make 11, past the tenth second. The server's clock is set first, so the
    // request that follows already finds the second event.
    advanceSeconds(6);
    ASSERT_TRUE(framesUntil([this] {
        const std::shared_ptr<RaceIncident> running = app().getRaceIncident();
        return running && running->incidentId == "boost2";
    }));
    // Within a second of its arrival; the clock stands still meanwhile.
    EXPECT_TRUE(framesUntil(
        [] { return popupsOpenAndAttached(1) && labelOf(topPopup(), "points") == "+40 points"; }, 60))
        << popups().size() << " popups";
    frames(2);
    // The old popups are closed and not just covered, and the new one starts on the lowest layer.
    ASSERT_EQ(popups().size(), 1u);
    ecs::Entity* popup = topPopup();
    EXPECT_EQ(layerOf(popup), "popup0");
    EXPECT_EQ(labelOf(popup, "subheading"), "Get race event bonus!");
    // The server's clock stood at 10, where the event starts, so its full 30 seconds are left.
    EXPECT_EQ(labelOf(popup, "timeLeft"), "00:00:30");
    EXPECT_NE(popup->findEntityByName("action"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Popups, NextEventTest,
    ::testing::Values(
        NextEventCase{"TimedOut", "[]", false, 1},
        NextEventCase{"TimedOutUnderARefusedClaim",
                      R"([{"path": "/handleincident", "kind": "status", "status": 500}])", true, 2},
        NextEventCase{"Claimed", "[]", true, 1}),
    [](const ::testing::TestParamInfo<NextEventCase>& param) { return std::string(param.param.name); });

TEST_F(RaceBarTest, ANewEventWaitsForThePopupOfAnEventThatCanStillBeClaimed) {
    // Both events run from second 0; the server names the first while it is not claimed.
    startRace(std::string(RACE_BAR_TAP_EVENT) + ", " +
              R"({"at": 0, "duration": 60, "incidentId": "boost2", "kart": "3.CinderCruiser",
                  "type": "BOOST", "points": 40})");
    ecs::Entity* first = topPopup();
    ASSERT_EQ(labelOf(first, "points"), "+50 points");
    // As if a reply had brought the second event while the first still runs.
    app().mergeState(util::JSON().parse(R"({"upcomingRace": {"raceIncidents": {"currentIncident":
        {"secondsToEnd": 60, "kart": "3.CinderCruiser", "incidentType": "BOOST", "points": 40,
         "resolution": "TAP", "incidentId": "boost2"}}}})"));
    ASSERT_TRUE(app().getRaceIncident());
    // Half a minute of the first event is left on the stopped clock, so these frames only offer
    // the bar a chance to replace the popup too early.
    frames(30);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(topPopup(), first);
    // Both events began at second 0, so the second one has 30 of its 60 seconds left when the
    // first ends.
    advanceSeconds(30); // the first runs out: the second shows at once
    ASSERT_TRUE(framesUntil(
        [] { return popupsOpenAndAttached(1) && labelOf(topPopup(), "points") == "+40 points"; }, 60));
}

TEST_F(RaceBarTest, TheBarLeavesOnceTheRaceIsOver) {
    startRace(RACE_BAR_TAP_EVENT);
    // The race ends at 600, so 601 is past it. The server's clock moves before the program's, so
    // that a state asked for during the frames agrees that the race is over.
    m_server->advanceClock(601); // the server's next state has no race either
    advanceSeconds(601);
    frames(3);
    EXPECT_EQ(bar(), nullptr);
}

} // namespace
