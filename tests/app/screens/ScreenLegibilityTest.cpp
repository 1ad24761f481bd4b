// Every text a screen draws stands out from the panel behind it, measured on the drawn frame: the colour of
// the glyphs against the colour around them, at least 4.5:1.

#include "app/screens/CapturePixels.h"
#include "app/screens/MainScreenFixture.h"

#include <algorithm>
#include <ecs/Layer.h>
#include <ecs/ui/Label.h>
#include <optional>
#include <screens/ScreenSupport.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The least contrast of text against its panel.
constexpr double LEAST_TEXT_CONTRAST = 4.5;

/// A race whose vote is open at 0 to 100, running until 200 (its race event from 110 on), with its result
/// from 200.
const char* const LEGIBILITY_SCENARIO = R"({"launchAt": 300000, "score": 1000,
    "level": 3.25, "races": [
    {"raceId": 7, "track": "GLACIER", "announceAt": 0, "startAt": 100, "endAt": 200,
     "defaultKarts": ["1.AmberArrow", "2.BoltBuggy", "3.CinderCruiser"],
     "events": [{"at": 110, "duration": 50, "incidentId": "7-1", "kart": "2.BoltBuggy", "type": "DRIFTING",
                 "points": 50}],
     "result": {"level": 4.5, "score": 1300, "ranking": [
        {"kart": "2.BoltBuggy", "pos": 1, "points": 120, "selected": true},
        {"kart": "1.AmberArrow", "pos": 2, "points": 90, "selected": true},
        {"kart": "3.CinderCruiser", "pos": 3, "points": 60, "selected": true}]}}]})";

class ScreenLegibilityTest : public apptest::MainScreenFixture {
protected:
    /// The layer an entity is drawn on: the nearest ecs::Layer from it upwards; empty for none.
    static std::string layerOf(ecs::Entity* entity) {
        for (; entity; entity = entity->parent()) {
            if (auto* layer = screens::componentOf<ecs::Layer>(entity)) {
                return layer->layer().text();
            }
        }
        return "";
    }

    /// Measures every label under `root` that is drawn with some text: adds a line to `poor` for each whose
    /// text does not stand out. @return the names of the labels measured.
    std::vector<std::string> measureTexts(ecs::Entity* root, std::vector<std::string>& poor) {
        std::vector<std::string> measuredNames;
        const std::vector<std::uint8_t> frame = pixels();
        std::vector<ecs::Entity*> pending{root};
        while (!pending.empty()) {
            ecs::Entity* entity = pending.back();
            pending.pop_back();
            for (ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
                pending.push_back(child);
            }
            auto* label = screens::componentOf<ecs::Label>(entity);
            if (!label || label->text().empty() || layerOf(entity).empty()) {
                continue;
            }
            const std::optional<apptest::PixelBox> box = apptest::drawnBox(entity);
            if (!box) {
                continue;
            }
            measuredNames.push_back(entity->name());
            const std::optional<apptest::TextOnPanel> measured =
                apptest::textOnPanel(frame, SCREEN_WIDTH, SCREEN_HEIGHT, *box);
            std::ostringstream line;
            line << entity->name() << " \"" << label->text() << "\" ";
            if (!measured) {
                line << "shows no text";
                poor.push_back(line.str());
            } else if (measured->contrast() < LEAST_TEXT_CONTRAST) {
                line << "contrast " << measured->contrast() << " (" << measured->text.r << ","
                     << measured->text.g << "," << measured->text.b << " on " << measured->panel.r << ","
                     << measured->panel.g << "," << measured->panel.b << ")";
                poor.push_back(line.str());
            }
        }
        return measuredNames;
    }

    /// Captures the frame and checks every text under `root`, which must include the labels `expected`.
    void expectLegible(const std::string& what, ecs::Entity* root, const std::vector<std::string>& expected) {
        SCOPED_TRACE(what);
        ASSERT_NE(root, nullptr);
        const std::string path = capture("legibility-" + what + ".png");
        std::vector<std::string> poor;
        const std::vector<std::string> measured = measureTexts(root, poor);
        for (const std::string& name : expected) {
            EXPECT_NE(std::find(measured.begin(), measured.end(), name), measured.end())
                << name << " is not drawn";
        }
        for (const std::string& line : poor) {
            ADD_FAILURE() << line << " in " << path;
        }
    }
};

/// No race; the game is live from 0, with a voucher.
const char* const GAME_LIVE_SCENARIO =
    R"({"launchAt": 0, "voucherCode": "DEMO-VOUCHER-0001", "score": 1000, "level": 3.25})";

TEST_F(ScreenLegibilityTest, TheMainScreenItsBarsAndTheGameLiveBar) {
    struct Case {
        const char* what;
        const char* scenario;
        int second;
        const char* transition;
        const char* root;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"countdown", apptest::WAITING_SCENARIO, 0, nullptr, "main_root", {"txtDaysToGo", "status_level"}},
        {"vote-bar", LEGIBILITY_SCENARIO, 10, nullptr, "main_root", {"txtSubmit"}},
        {"race-bar", LEGIBILITY_SCENARIO, 105, nullptr, "main_root", {"countdown", "txtRaceEnds"}},
        {"results-bar", LEGIBILITY_SCENARIO, 250, nullptr, "main_root", {"results_heading"}},
        {"game-live", GAME_LIVE_SCENARIO, 10, nullptr, "main_root", {"code", "subheading", "rewards"}},
        {"force-update", apptest::WAITING_SCENARIO, 0, "FORCE_UPDATE", "main_root", {"force_update_heading"}},
        {"network-error",
         apptest::WAITING_SCENARIO,
         0,
         "NETWORK_ERROR",
         "networkerror_root",
         {"title", "message"}},
    };
    for (const Case& c : cases) {
        serveState(c.scenario, c.second);
        startOnMainScreen();
        frames(90);
        if (c.transition) {
            request(c.transition);
            frames(30);
        }
        expectLegible(c.what, find(c.root), c.expected);
    }
}

TEST_F(ScreenLegibilityTest, ThePopupsOfTheMainScreen) {
    serveState(apptest::WAITING_SCENARIO, 0);
    startOnMainScreen();
    frames(90);
    struct Case {
        const char* what;
        const std::string* bundle;
        const char* label;
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"tutorial", &MainState::TUTORIAL_POPUP, nullptr, nullptr, {"label"}},
        {"scan-popup", &MainState::SCAN_POPUP, nullptr, nullptr, {"label"}},
        {"alert", &MainState::ALERT_POPUP, "label", "Oops! Could not claim the event bonus!", {"label"}},
        {"ok-cancel", &MainState::OK_CANCEL_POPUP, nullptr, nullptr, {"label"}},
        {"race-event",
         &MainState::INCIDENT_POPUP,
         "subheading",
         "Time ran out for the race event",
         {"heading", "points", "subheading", "timeLeft"}},
        {"race-event-success",
         &MainState::INCIDENT_SUCCESS_POPUP,
         "pointsLabel",
         "+50 points",
         {"title", "pointsLabel"}},
    };
    for (const Case& c : cases) {
        ecs::Entity* popup = mainScreen().addPopup(
            *c.bundle, {&mainScreen(), &MainState::onSingleButtonPopupUIAttach}, util::JSON());
        frames(2);
        if (c.label) {
            screens::setLabelText(popup, c.label, c.text);
        }
        frames(30);
        expectLegible(c.what, popup, c.expected);
        mainScreen().closePopup(popup);
        frames(2);
    }
}

TEST_F(ScreenLegibilityTest, TheOtherScreens) {
    struct Case {
        const char* what;
        const char* transition;
        const char* root;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"info", "SHOW_INFO", "info_root", {"txtAbout", "txtEula", "txtPrivacyPolicy"}},
        {"promo", "SHOW_PROMO", "promo_root", {"txtDazarizi", "txtGo"}},
        {"level", "SHOW_LEVEL", "level_root", {"text"}},
        {"scan", "SCAN", "scan_root", {"title", "instruction"}},
    };
    for (const Case& c : cases) {
        serveState(apptest::WAITING_SCENARIO, 0);
        startOnMainScreen();
        frames(30);
        request(c.transition);
        frames(150);
        expectLegible(c.what, find(c.root), c.expected);
    }
}

TEST_F(ScreenLegibilityTest, TheResultsScreen) {
    serveState(LEGIBILITY_SCENARIO, 250);
    startOnMainScreen();
    frames(30);
    request("SHOW_RESULTS");
    frames(150);
    expectLegible("results-ranking", find("result_root"), {"rank", "score"});
    ASSERT_TRUE(tap("btnNext"));
    frames(600);
    expectLegible("results-score", find("result_root"), {"score", "lblRaceScore"});
}

} // namespace
