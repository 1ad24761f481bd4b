// The main screen fed by the local game server: the launch countdown, the bar it picks, "Contacting
// server" and the alert of a server that keeps failing, the HUD, the tutorial popup and the game-live bar.

#include "app/screens/CapturePixels.h"
#include "app/screens/MainScreenFixture.h"

#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/layout/CanvasLayout.h>
#include <ecs/ui/Label.h>
#include <game/Sprite.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>
#include <lang/Event.h>
#include <lang/System.h>
#include <screens/MainForceUpdateState.h>
#include <screens/MainRaceState.h>
#include <screens/MainResultsState.h>
#include <screens/MainVoteState.h>
#include <screens/ScreenSupport.h>
#include <unistd.h>

namespace {

// Needs a live main screen, as the singleton is used without a check. A missing label comes back
// as a text that names it, so the comparison fails readably instead of crashing.
std::string mainLabel(const std::string& name) {
    auto* label = screens::findComponent<ecs::Label>(Singleton<MainState>::m_instance->m_root, name);
    return label ? label->text() : "(no label " + name + ")";
}

// The tests read an empty layer name as hidden and "ui" as shown, so a missing layer must return
// something different from both.
std::string mainLayer(const std::string& name) {
    auto* layer = screens::findComponent<ecs::Layer>(Singleton<MainState>::m_instance->m_root, name);
    return layer ? layer->layer().text() : "(no layer on " + name + ")";
}

class MainScreenTest : public apptest::MainScreenFixture {};

// The case without a scenario has to stay first, since the later ones leave a state document
// behind. 129600 seconds are 1.5 days and show as 2, 43200 are half a day and show as 1.
TEST_F(MainScreenTest, TheCountdownShowsTheDaysToTheLaunchAndNothingWithoutALaunchTime) {
    const struct {
        const char* what;
        const char* scenario; // null: no state document at all
        const char* days;
        const char* caption;
    } cases[] = {
        // Not "0 days to": the launch time is unknown (first, before a state document is saved), or has come.
        {"no state yet", nullptr, "", ""},
        {"a day and a half", R"({"launchAt": 129600})", "2", "days to"},
        {"half a day", R"({"launchAt": 43200})", "1", "day to"},
        {"launch now", R"({"launchAt": 0})", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.scenario) {
            serveState(c.scenario, 0);
        }
        // The screen is started anew for each case, after the state is in place, so the labels
        // come from this case's launch time.
        startOnMainScreen();
        frames();
        EXPECT_EQ(mainLabel("txtDaysToGo"), c.days);
        EXPECT_EQ(mainLabel("txtLabelDaysToGo"), c.caption);
    }
}

// A bar counts as live while its singleton pointer is set. Being a template without parameters,
// its address fits the plain function pointer in the table of cases below.
template <class Bar>
bool barIsLive() {
    return Singleton<Bar>::m_instance != nullptr;
}

// Only the second differs between the three cases without a forced update: the same race is open
// for votes at 10, running at 150 and has results at 250. The first case reuses second 10, where
// the vote bar would open, to show that the forced update wins.
TEST_F(MainScreenTest, TheFirstMatchingBarIsOpened) {
    const struct {
        const char* what;
        const char* scenario;
        int second;
        bool forceUpdate;
        bool (*live)();
    } cases[] = {
        {"force update over a vote", apptest::ONE_RACE_SCENARIO, 10, true, &barIsLive<MainForceUpdateState>},
        {"new results", apptest::ONE_RACE_SCENARIO, 250, false, &barIsLive<MainResultsState>},
        {"a vote", apptest::ONE_RACE_SCENARIO, 10, false, &barIsLive<MainVoteState>},
        {"a race", apptest::ONE_RACE_SCENARIO, 150, false, &barIsLive<MainRaceState>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serveState(c.scenario, c.second);
        if (c.forceUpdate) {
            // The event is only posted here. The flag follows once it is delivered, so the test
            // pumps until it is set; starting the screen earlier could pick the vote bar.
            lang::event::post(GameApp::FORCE_UPDATE);
            pumpUntil([this] { return app().isForceUpdateNeeded(); });
        }
        startOnMainScreen();
        frames(2);
        EXPECT_TRUE(c.live());
        EXPECT_EQ(mainLayer("txtNetworkStatus"), "") << "no \"Contacting server\" under a bar";
    }
}

TEST_F(MainScreenTest, AMainScreenBuiltAgainWritesItsDotsInTheSameSecond) {
    // No state document: the application has not heard from a server yet.
    lang::System::stopClock();
    // A second whose phase has dots, so that the layout's text differs from it.
    while ((lang::System::currentTimeMillis() / 1000) % 6 != 2) {
        // The clock moves in microseconds, a quarter of a second at a time, so the loop meets
        // every phase and ends within six seconds of stopped time.
        lang::System::advanceStoppedClock(250000);
    }
    startOnMainScreen();
    // With no frame time and a stopped clock the phase cannot change between the two pages. A
    // label that is written only when the phase changes would therefore keep the layout's text on
    // the second page.
    frames(1, 0.0f);
    EXPECT_EQ(mainLabel("txtNetworkStatus"), "Contacting server..");
    // Going to the info screen and back replaces the main screen, so the label read below belongs
    // to a new page.
    request("SHOW_INFO");
    request("BACK");
    frames(1, 0.0f);
    EXPECT_EQ(mainLabel("txtNetworkStatus"), "Contacting server..") << "the new page's label is written too";
    lang::System::startClock();
}

TEST_F(MainScreenTest, WhileWaitingContactingServerCountsItsDotsOnceASecond) {
    // No state document: the application has not heard from a server yet.
    lang::System::stopClock();
    // The label is read once before the loop, so the first step already has a text to be compared
    // with.
    startOnMainScreen();
    const char* const dots[] = {"", ".", "..", "...", "....", "...."};
    int changes = 0;
    std::string shown = mainLabel("txtNetworkStatus");
    // 28 steps of a quarter second make exactly seven seconds; the clock and the frame time move
    // by the same amount.
    for (int frame = 0; frame < 28; ++frame) {
        lang::System::advanceStoppedClock(250000);
        frames(1, 0.25f);
        const std::string text = mainLabel("txtNetworkStatus");
        // The expected dots are worked out from the stopped clock itself, so the test holds at
        // whichever second it happens to start.
        EXPECT_EQ(text,
                  std::string("Contacting server") + dots[(lang::System::currentTimeMillis() / 1000) % 6]);
        EXPECT_EQ(mainLayer("txtNetworkStatus"), "ui");
        // Adds 1 when the text differs from that of the step before, so the three steps that stay
        // within a second add nothing.
        changes += text != shown;
        shown = text;
    }
    lang::System::startClock();
    // Seven seconds: six new phases, one of which repeats the dots of the phase before it.
    EXPECT_GE(changes, 5);
    // Seven seconds pass through the six changes of phase once and through one of them twice. The
    // change from the fifth phase to the sixth keeps the four dots, so 6 texts change, or 5 when
    // that is the change met twice.
    EXPECT_LE(changes, 6);
    EXPECT_FALSE(barIsLive<MainVoteState>());
}

TEST_F(MainScreenTest, ContactingServerShowsOnlyUntilTheFirstStateDocumentAndClearOfTheKarts) {
    const struct {
        const char* what;
        bool served;
        const char* layer;
    } cases[] = {
        {"no state document yet", false, "ui"},
        // The screen asks again only when the document says so: nothing is being contacted.
        {"the countdown the server told", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.served) {
            serveState(apptest::WAITING_SCENARIO, 0);
        } else {
            // A restarted application has heard from no server, which stands in this case for the
            // missing state document.
            restartApp();
        }
        startOnMainScreen();
        frames(120); // the entry animation has put the island in place
        EXPECT_EQ(mainLayer("txtNetworkStatus"), c.layer);
        if (!c.served) {
            // Compares what is drawn rather than the layout's numbers: the label's box must lie
            // wholly on the screen and touch none of the kart pictures. The check runs only while
            // the label is shown.
            const std::optional<apptest::PixelBox> label = apptest::drawnBox(find("txtNetworkStatus"));
            ASSERT_TRUE(label);
            EXPECT_TRUE((apptest::PixelBox{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}.contains(*label)));
            for (ecs::Entity* kart = find("karts")->firstChild(); kart; kart = kart->nextSibling()) {
                // A kart's picture is the first child of its entity, so that child is measured and
                // not the kart itself.
                const std::optional<apptest::PixelBox> picture = apptest::drawnBox(kart->firstChild());
                ASSERT_TRUE(picture) << kart->name();
                EXPECT_FALSE(label->overlaps(*picture)) << kart->name();
            }
        }
    }
}

// The streak of failures goes 1 when the state is served, then 2, 3 and 4 with each new request,
// and back to 0 with the fifth. The alert is due at 3.
TEST_F(MainScreenTest, AServerThatKeepsFailingIsToldOnceAndTheScreenFillsInOnceItAnswers) {
    // Four failures, then the usual answer.
    serveState(R"({"launchAt": 864000, "score": 1000, "level": 3.25,
                   "failures": [{"path": "/getstate", "times": 4, "kind": "status", "status": 500}]})",
               0);
    ASSERT_EQ(app().statePacer().streak(), 1);
    // With the clock stopped, the pause between two requests ends only when the test moves the
    // time, so each step below makes one request.
    lang::System::stopClock();
    // Lists the text of each open popup. A popup without a label adds a text of its own, so an
    // unexpected one breaks the comparisons with an empty list too.
    const auto alerts = [this] {
        std::vector<std::string> texts;
        for (ecs::Entity* popup : mainScreen().m_popups) {
            auto* text = screens::findComponent<ecs::Label>(popup, "label");
            texts.push_back(text ? text->text() : "(no label)");
        }
        return texts;
    };
    // The pause after a failure is over, the screen asks again and hears the answer.
    const auto askAgain = [this] {
        // 61 seconds in microseconds, longer than the pause. The frames after it let the screen
        // send its request, the pump waits for the reply, and the last two frames let the screen
        // act on it. A failed assertion in here leaves only the lambda, not the test.
        lang::System::advanceStoppedClock(61000000);
        frames();
        ASSERT_TRUE(pumpUntil([this] { return !app().isRequestInFlight(); }));
        frames(2);
    };
    startOnMainScreen();
    frames(2);
    EXPECT_EQ(alerts(), std::vector<std::string>{}) << "one failure may pass unnoticed";
    askAgain();
    EXPECT_EQ(alerts(), std::vector<std::string>{});
    askAgain();
    ASSERT_EQ(app().statePacer().streak(), 3);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Please check your internet connection."});
    EXPECT_EQ(mainLayer("txtNetworkStatus"), "ui") << "still contacting";
    EXPECT_EQ(mainLabel("status_score"), "") << "the zeros of a first start are not the player's";
    EXPECT_EQ(mainLabel("status_level"), "");

    askAgain();
    // This is the fourth failure in a row. The popup from the third is still open, so a second
    // alert would make the count 2.
    EXPECT_EQ(alerts().size(), 1u) << "told once, not at every failure";
    // The page is rebuilt while the server is still failing, with a streak of 4. Its empty popup
    // list shows that the alert is not remembered per page.
    request("SHOW_INFO");
    request("BACK");
    frames(2);
    EXPECT_EQ(alerts(), std::vector<std::string>{}) << "nor by a main screen built again";

    askAgain();
    EXPECT_EQ(app().statePacer().streak(), 0) << "the server answered";
    EXPECT_EQ(mainLayer("txtNetworkStatus"), "");
    // The HUD fills in on the same page, without another start. The level 3.25 shows as its whole
    // part, 3; the rest goes to the gauge.
    EXPECT_EQ(mainLabel("status_score"), "1000");
    EXPECT_EQ(mainLabel("status_level"), "3");
    lang::System::startClock();
}

// Both conditions for a popup meet here: the tutorial opens at the start, and the alert falls due
// at the third failure while the tutorial is still open. The two cases differ in what the answer
// does to the page under the alert.
TEST_F(MainScreenTest, TheAlertOfAServerThatKeepsFailingWaitsForTheTutorialAndClosesWhenTheServerAnswers) {
    const struct {
        const char* what;
        const char* scenario;
        bool voteBar; // the answer opens the vote bar over the main screen
    } cases[] = {
        {"a countdown", apptest::WAITING_SCENARIO, false},
        {"a vote", apptest::ONE_RACE_SCENARIO, true},
    };
    // The failures text brings its own opening brace, so the scenario is joined from its second
    // character on, which makes one JSON object of the two. A scenario used here must therefore
    // begin with its brace, with nothing before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A first start against a server that fails four times, then answers.
        serveState(std::string(R"({"failures": [{"path": "/getstate", "times": 4, "kind": "status", )"
                               R"("status": 500}],)") +
                       (c.scenario + 1),
                   0);
        ASSERT_EQ(app().statePacer().streak(), 1);
        // Has to come before the screen starts, since that is when the tutorial opens if the flag
        // is not set.
        app().setTutorialDisplayed(false);
        lang::System::stopClock();
        const auto askAgain = [this] {
            lang::System::advanceStoppedClock(61000000);
            frames();
            ASSERT_TRUE(pumpUntil([this] { return !app().isRequestInFlight(); }));
            frames(2);
        };
        // Looks for the alert by its text and not by the number of popups, because the tutorial is
        // in the same list.
        const auto alertOpen = [this] {
            for (ecs::Entity* popup : mainScreen().m_popups) {
                auto* text = screens::findComponent<ecs::Label>(popup, "label");
                if (text && text->text() == "Please check your internet connection.") {
                    return true;
                }
            }
            return false;
        };
        startOnMainScreen();
        frames(2);
        ASSERT_EQ(mainScreen().m_popups.size(), 1u) << "the tutorial";
        // The pointer is kept so that the list can be compared with exactly this popup, which
        // rules out an alert beside it as well as one in its place.
        ecs::Entity* const tutorial = mainScreen().m_popups[0];
        // Two more failures after the one at the start bring the streak to 3, where the alert
        // would open if nothing were in its way.
        askAgain();
        askAgain();
        ASSERT_EQ(app().statePacer().streak(), 3);
        EXPECT_EQ(mainScreen().m_popups, std::vector<ecs::Entity*>{tutorial}) << "no alert over the tutorial";

        // Its close button does this (a tap would meet an alert drawn over the tutorial).
        mainScreen().closePopup(tutorial);
        // The time does not move here and no request is made: closing the tutorial is enough for
        // the alert that was held back.
        frames(2);
        EXPECT_TRUE(alertOpen()) << "the alert comes once the tutorial closed";
        EXPECT_EQ(mainScreen().m_popups.size(), 1u);

        // A fourth failure must neither close the open alert nor be taken for an answer.
        askAgain();
        ASSERT_EQ(app().statePacer().streak(), 4);
        EXPECT_TRUE(alertOpen());
        askAgain();
        ASSERT_EQ(app().statePacer().streak(), 0) << "the server answered";
        // Checked together with the alert below: with a vote, the alert has to go even though the
        // same answer opens a bar over the page.
        EXPECT_EQ(isLive<MainVoteState>(), c.voteBar);
        EXPECT_FALSE(alertOpen()) << "the alert closed with the trouble";
        EXPECT_TRUE(mainScreen().m_popups.empty());
        lang::System::startClock();
    }
}

// Before the server answers, the only source for the score and level is the save file. Without a
// known player the labels stay empty and the gauge is 0 wide, so that no made-up zeros appear.
TEST_F(MainScreenTest, BeforeAnyAnswerTheHudShowsOnlyAPlayerAnEarlierStartHeardOf) {
    const struct {
        const char* what;
        bool earlierDocument; // an earlier start heard the server and saved the player
        const char* score;
        const char* level;
        float gauge;
    } cases[] = {
        {"a first start", false, "", "", 0},
        {"a later start", true, "1000", "3", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The application goes first and its save file after it, so each case begins without the
        // player of the case before.
        m_app.reset();
        ::unlink(appdata(GameApp::SAVE_FILE).c_str());
        // Hearing the server once writes the player to the save file. The restart below then has
        // only that file to read from.
        if (c.earlierDocument) {
            serveState(apptest::WAITING_SCENARIO, 0);
            ASSERT_TRUE(app().isPlayerKnown());
        }
        restartApp(); // hears nothing from a server
        startOnMainScreen();
        frames(100); // the HUD slides in within a second
        EXPECT_EQ(mainLabel("status_score"), c.score);
        EXPECT_EQ(mainLabel("status_level"), c.level);
        auto* gauge = screens::componentOf<ecs::CanvasLayout>(find("status_gauge")->firstChild());
        ASSERT_NE(gauge, nullptr);
        // The gauge's width is the fraction of the level as a percentage of its frame, 25 for a
        // quarter of a level.
        EXPECT_EQ(gauge->width(), ecs::BoxDimension(c.gauge, ecs::BoxDimension::Mode::PERCENTAGE));
    }
}

TEST_F(MainScreenTest, TheHudShowsTheLevelWithItsGaugeAndTheCollectedStars) {
    const struct {
        const char* what;
        int scanned;
    } cases[] = {{"no kart scanned", 0}, {"one kart of 13", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serveState(apptest::WAITING_SCENARIO, 0);
        // The ids are copied before the loop, so scanning a kart cannot shift the ones still to be
        // picked.
        const std::vector<std::string> karts = app().getKartIds();
        for (int i = 0; i < c.scanned; ++i) {
            app().addScannedCar(karts[i]);
        }
        startOnMainScreen();
        frames(100); // the kart steps pass, then the HUD slides in within a second

        EXPECT_EQ(mainLabel("status_level"), "3");
        EXPECT_EQ(mainLabel("status_score"), "1000");
        ecs::Entity* gaugeFrame = find("status_gauge");
        ASSERT_NE(gaugeFrame, nullptr);
        auto* gauge = screens::componentOf<ecs::CanvasLayout>(gaugeFrame->firstChild());
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->width(), ecs::BoxDimension(25, ecs::BoxDimension::Mode::PERCENTAGE));
        for (const char* panel : {"topleftbg", "toprightbg", "statusbar"}) {
            // The slide moves these panels, so a translation of exactly 0 shows that it has come
            // to its end and left nothing over.
            EXPECT_EQ(find(panel)->getTransform().getTranslation(), math::float2(0, 0)) << panel;
        }

        auto* bright = screens::findComponent<ecs::Sprite>(mainScreen().m_root, "brightstars");
        ASSERT_NE(bright, nullptr);
        ASSERT_NE(bright->getSprite(), nullptr);
        if (c.scanned == 0) {
            EXPECT_EQ(mainLayer("blankstars"), "")
                << "the empty stars, and the bright ones on them, are hidden";
            // Without a scanned kart no clip is set at all; the bright stars are out of sight
            // through the hidden layer of their parent.
            EXPECT_EQ(bright->clipRect(), ecs::uninitializedRect);
        } else {
            EXPECT_EQ(mainLayer("blankstars"), "ui");
            const int width = bright->getSprite()->getWidth();
            // One kart of 13 clips the bright stars to a thirteenth of their width, cut down to
            // whole pixels but at least 1, over their full height.
            EXPECT_EQ(bright->clipRect(), (gr::Rect{0, 0, std::max(1, static_cast<int>(width / 13.0f)),
                                                    bright->getSprite()->getHeight()}));
        }
    }
}

// The gauge is measured in the captured picture, so a gauge with the right width but drawn wrongly
// fails too. The whole part of the level must not matter: 7.75 fills three quarters.
TEST_F(MainScreenTest, TheLevelGaugeIsDrawnFilledByTheFractionOfTheLevelReached) {
    const apptest::Rgb FILL{0x4A, 0xD0, 0x4A};
    const apptest::Rgb EMPTY{0, 0, 0};
    const struct {
        const char* scenario;
        float fraction;
    } cases[] = {
        {R"({"launchAt": 864000, "score": 1000, "level": 3})", 0.0f},
        {R"({"launchAt": 864000, "score": 1000, "level": 3.25})", 0.25f},
        {R"({"launchAt": 864000, "score": 1000, "level": 7.75})", 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        serveState(c.scenario, 0);
        startOnMainScreen();
        // The gauge slides in with the HUD, so the picture is taken only after that has ended; its
        // box would otherwise still be moving.
        frames(100); // the HUD slides in within a second
        const std::string path = capture("main-screen-gauge.png");
        const std::vector<std::uint8_t> frame = pixels();
        const std::optional<apptest::PixelBox> track = apptest::drawnBox(find("status_gauge"));
        ASSERT_TRUE(track);
        // On a much narrower track the tolerance of 4 pixels below could hide a wrong fraction, so
        // the width is checked first.
        ASSERT_GT(track->width(), 50) << path;
        // Across the middle of the gauge, the pixels nearer the fill's colour than the empty track's; the
        // stretched sprites' edges blend over a pixel or two.
        int filled = 0;
        // The middle row keeps clear of the frame's upper and lower edges, where the colours
        // blend.
        const int row = (track->top + track->bottom) / 2;
        for (int x = track->left; x < track->right; ++x) {
            const apptest::Rgb pixel = apptest::pixelAt(frame, SCREEN_WIDTH, x, row);
            // Each pixel goes to the nearer of the two colours, so a blended one still counts for
            // one side. On a track 200 pixels wide, the level 3.25 should give about 50.
            filled += pixel.distance(FILL) < pixel.distance(EMPTY);
        }
        EXPECT_NEAR(filled, c.fraction * static_cast<float>(track->width()), 4.0f) << path;
    }
}

// Runs with and without a scanned kart, since the HUD shows its stars only in the second case,
// while stars left over from the animation would be wrong in both.
TEST_F(MainScreenTest, TheEntryAnimationEndsWithTheTitleInSightAndNoStarsBesideTheHuds) {
    const apptest::Rgb STAR{0xF2, 0xD2, 0x3A};
    const apptest::Rgb TITLE{0xF2, 0xA3, 0x3A};
    for (const int scanned : {0, 1}) {
        SCOPED_TRACE(std::to_string(scanned) + " karts scanned");
        serveState(apptest::WAITING_SCENARIO, 0);
        for (int i = 0; i < scanned; ++i) {
            app().addScannedCar(app().getKartIds()[static_cast<std::size_t>(i)]);
        }
        startOnMainScreen();
        frames(120);
        const std::string path = capture("main-screen-entry-" + std::to_string(scanned) + ".png");
        const std::vector<std::uint8_t> frame = pixels();

        const std::optional<apptest::PixelBox> title =
            apptest::drawnBox(find("EntryAnimation")->findEntityByName("logo"));
        ASSERT_TRUE(title);
        EXPECT_TRUE((apptest::PixelBox{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}.contains(*title)))
            << "the title ends at (" << title->left << ", " << title->top << ") to (" << title->right << ", "
            << title->bottom << ")";
        // The box alone would also fit a title that is placed but not drawn, so some rows inside
        // it must hold the title's colour.
        EXPECT_FALSE(apptest::inkRows(frame, SCREEN_WIDTH, SCREEN_HEIGHT, *title, TITLE, 8).empty()) << path;

        // Star-coloured pixels only where the HUD shows the collected share.
        const std::optional<apptest::PixelBox> hudStars = apptest::drawnBox(find("blankstars"));
        // The box is needed in both runs, even where the stars are hidden, because the scan below
        // leaves this area out.
        ASSERT_TRUE(hudStars);
        int strayStars = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                // The box includes its left and top edges but not its right and bottom ones, so a
                // star just beyond the HUD is still counted.
                const bool inHud =
                    x >= hudStars->left && x < hudStars->right && y >= hudStars->top && y < hudStars->bottom;
                // A small distance from the star colour is allowed for, so slightly blended pixels
                // are found as well.
                strayStars += !inHud && apptest::pixelAt(frame, SCREEN_WIDTH, x, y).distance(STAR) <= 12;
            }
        }
        EXPECT_EQ(strayStars, 0) << path;
    }
}

// The application already holds the new score of 1300, but the HUD takes the values from before
// the race while its result is new. The test reads both, so a mix-up of the two shows.
TEST_F(MainScreenTest, WithNewResultsTheHudShowsTheScoreAndLevelFromBeforeTheRace) {
    serveState(apptest::ONE_RACE_SCENARIO, 250);
    ASSERT_EQ(app().getPlayerScore(), 1300);
    startOnMainScreen();
    frames(2);
    EXPECT_EQ(mainLabel("status_score"), "1000");
    EXPECT_EQ(mainLabel("status_level"), "3");
}

TEST_F(MainScreenTest, AfterAMergedReplyWithANewResultTheHudShowsTheScoreFromBeforeThatRace) {
    serveState(apptest::ONE_RACE_SCENARIO, 250);
    // A vote reply that brings a new score and the result that led to it.
    app().mergeState(util::JSON().parse(R"({"score": -1073741824, "previousRaceResult": {"raceId": 99,
        "track": "HARBOUR", "previousLevel": 3, "previousScore": 0, "ranking": []}})"));
    // The merged result must count as new, for otherwise the HUD would show the current score and
    // the check below would test something else.
    ASSERT_TRUE(app().isNewRaceResultAvailable());
    startOnMainScreen();
    frames(2);
    // 0 is the previousScore of the merged result. Neither the new negative score nor the 1000
    // from before race 9's result may show.
    EXPECT_EQ(mainLabel("status_score"), "0");
    EXPECT_EQ(app().getPlayerScore(), -1073741824);
}

TEST_F(MainScreenTest, TheTutorialOpensOnceOnTheFirstUpdateAfterTheFlagIsSaved) {
    // The flag is reset on a fresh application, so a tutorial seen earlier does not keep the popup
    // from opening.
    restartApp();
    app().setTutorialDisplayed(false);
    startOnMainScreen();
    // No frame has run by the test itself yet: the flag is set when the popup opens, not when the
    // player closes it.
    EXPECT_TRUE(app().getIsTutorialDisplayed());
    ASSERT_EQ(mainScreen().m_popups.size(), 1u);
    EXPECT_EQ(mainScreen().m_popups[0]->name(), MainState::POPUP_NAME);

    // Reads the file on disk rather than the application's memory, at a moment when the popup is
    // still open. A program that ends now would not show the tutorial again.
    io::FileInputStream saved(io::detail::appdataPath() + "/" + GameApp::SAVE_FILE);
    const util::JSON document = util::toJSON(saved);
    EXPECT_TRUE(document.getBool("tutoriaDisplayed"));

    frames(5);
    EXPECT_EQ(mainScreen().m_popups.size(), 1u) << "never again";
    // The new application knows of the tutorial only through the save file checked above.
    restartApp();
    startOnMainScreen();
    frames(2);
    EXPECT_TRUE(mainScreen().m_popups.empty()) << "nor after a new start";
}

TEST_F(MainScreenTest, TheGameLiveBarShowsTheVoucherCodeOrTheDownloadCall) {
    // A launch time of 0 that has passed, at second 5, makes the game live, and the voucher code
    // picks which of the two texts the bar shows.
    serveState(R"({"launchAt": 0, "voucherCode": "DASH-42-VOUCHER"})", 5);
    startOnMainScreen();
    frames(2);
    ecs::Entity* rbalign = find("rbalign");
    ASSERT_NE(rbalign, nullptr);
    ASSERT_NE(rbalign->firstChild(), nullptr) << "the game-live bar";
    EXPECT_EQ(mainLabel("code"), "DASH-42-VOUCHER");
    EXPECT_EQ(mainLabel("subheading"), "Use the code below to claim your reward in Dashmoor!");
    EXPECT_EQ(find("subheading2"), nullptr);
    EXPECT_EQ(mainLayer("days2go_"), "");
    EXPECT_EQ(mainLayer("txtNetworkStatus"), "") << "no more \"Contacting server\" once the game is live";
    frames(3);
    // The first child being the last one as well means there is exactly one bar, so the frames in
    // between did not add another.
    EXPECT_EQ(rbalign->firstChild(), rbalign->lastChild()) << "built once";
    // Goes through the whole log so far, including the lines written while the state was read and
    // the bar was built.
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find("DASH-42-VOUCHER"), std::string::npos) << "the voucher code is never logged";
    }

    // The download button opens the game, or the store through the redirect service when it cannot.
    const struct {
        bool installed;
        std::vector<std::string> urls;
    } downloads[] = {
        {true, {"dashmoor://open"}},
        {false, {"dashmoor://open", screens::redirectLink("razovizevive")}},
    };
    for (const auto& download : downloads) {
        SCOPED_TRACE(download.installed ? "installed" : "not installed");
        // Each case gets a fresh recorder, so the addresses opened in the case before are not
        // counted. The recorder's answer decides whether the game's own link succeeds.
        m_launcher = std::make_shared<pf::RecordingLauncherBackend>();
        m_launcher->setAccepting(download.installed);
        pf::Launcher::setBackend(m_launcher);
        ASSERT_TRUE(tap("btnDownload"));
        frames();
        // The order matters: the game's link is tried first, and the redirect link follows only
        // when that one is refused.
        EXPECT_EQ(openedUrls(), download.urls);
    }

    // An empty code: the download call only.
    serveState(R"({"launchAt": 0, "voucherCode": "X"})", 5);
    // Starts as an empty object, so the merge changes the voucher code alone and leaves the rest
    // of the state as it was served.
    util::JSON emptyCode(util::JSON::Members{});
    emptyCode["voucherCode"] = "";
    app().mergeState(emptyCode);
    startOnMainScreen();
    frames(2);
    EXPECT_EQ(mainLabel("subheading2"), "Download the game!");
    // These entities must be gone from the tree, not just hidden, so a lookup by name returns
    // null.
    for (const char* gone : {"rewards", "code", "codearea", "subheading"}) {
        EXPECT_EQ(find(gone), nullptr) << gone;
    }
}

} // namespace
