// Every text a screen draws can be read: it stands out from the panel behind it, measured on the drawn frame
// (the colour of the glyphs against the colour around them, at least 4.5:1), and its capitals are at least
// 12 pixels tall at the window's size. A label's capital is measured from its font as the renderer draws it
// (the letter H drawn at scale 1, times the label's scale on the screen); a word painted into a picture
// (a kart's disc or name, a race event's disc or badge) is measured on the drawn frame.

#include "app/screens/CapturePixels.h"
#include "app/screens/MainScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <core/SharedSelectionState.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/ui/Label.h>
#include <game/Anchor.h>
#include <game/IFont.h>
#include <gr/gles2/GL_Context.h>
#include <map>
#include <math/Transform.h>
#include <optional>
#include <screens/ScreenSupport.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The least contrast of text against its panel.
constexpr double LEAST_TEXT_CONTRAST = 4.5;

/// The least height of a capital letter on the screen, in pixels.
constexpr double LEAST_CAPITAL_HEIGHT = 12.0;

/// A race whose vote is open at 0 to 100, running until 200 (its race event from 110 on), with its result
/// from 200: a ranking of five rows, voted and not, whose karts have the longest colour words and names,
/// the first with a race event of each type.
const char* const LEGIBILITY_SCENARIO = R"({"launchAt": 300000, "score": 1000,
    "level": 3.25, "races": [
    {"raceId": 7, "track": "GLACIER", "announceAt": 0, "startAt": 100, "endAt": 200,
     "defaultKarts": ["5.EmberExpress", "2.BoltBuggy", "9.NovaNomad"],
     "events": [{"at": 110, "duration": 50, "incidentId": "7-1", "kart": "2.BoltBuggy", "type": "DRIFTING",
                 "points": 50}],
     "result": {"level": 4.5, "score": 1300, "ranking": [
        {"kart": "5.EmberExpress", "pos": 1, "points": 120, "selected": true,
         "incidentBonuses": [{"incidentType": "DRIFTING", "bonus": 50}, {"incidentType": "BIG_AIR", )"
         R"("bonus": 0},
                             {"incidentType": "TAKE_OVER", "bonus": 20}, {"incidentType": "LOOSE_TIRE", )"
                             R"("bonus": 0},
                             {"incidentType": "BOOST", "bonus": 10}]},
        {"kart": "4.DashDragster", "pos": 2, "points": 100, "selected": false},
        {"kart": "2.BoltBuggy", "pos": 3, "points": 90, "selected": true},
        {"kart": "11.SlateSlider", "pos": 4, "points": 70, "selected": false},
        {"kart": "9.NovaNomad", "pos": 5, "points": 60, "selected": true}]}}]})";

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

    /// The height in font pixels of a capital that `font` draws at scale 1: the rows that the letter H,
    /// drawn alone on a black screen, inks at least half. Draws over the last frame.
    int capitalHeight(game::IFont& font) {
        static_cast<gr::gles2::GL_Context&>(*m_context).setScreenFramebuffer(m_host.framebuffer());
        m_context->clear(0xFF000000, true, true, true);
        font.drawString(m_context.get(), "H", 16.0f, 16.0f,
                        game::Anchor(game::Anchor::TOP, game::Anchor::LEFT), 1.0f, 1.0f);
        m_context->present();
        const apptest::PixelBox rows = apptest::inkRows(
            pixels(), SCREEN_WIDTH, SCREEN_HEIGHT, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, {255, 255, 255}, 127);
        return std::max(rows.height(), 0);
    }

    /// The height in screen pixels of a capital that `label` draws: the capital of its font times the
    /// vertical scale the renderer draws it at (that of its entity's world transform).
    double drawnCapitalHeight(const ecs::Label& label) {
        game::IFont* font = label.font();
        if (!font) {
            return 0.0;
        }
        const auto known = m_capitalHeights.find(label.fontName());
        const int height = known != m_capitalHeights.end()
                               ? known->second
                               : (m_capitalHeights[label.fontName()] = capitalHeight(*font));
        const math::Transform world = label.getEntity()->getWorldTransform();
        return height * std::hypot(world.matrix(0, 1), world.matrix(1, 1));
    }

    /// The height of the word painted into the middle of a disc or a panel drawn in `box`: inside its rim
    /// (the middle three fifths of the box each way), the rows of the commonest colour that stands apart
    /// from the picture's own.
    static int paintedWordHeight(const std::vector<std::uint8_t>& frame, const apptest::PixelBox& box) {
        // From 20 % to 80 % of the box each way lies inside a disc's or a panel's rim.
        const apptest::PixelBox inside{box.left + box.width() / 5, box.top + box.height() / 5,
                                       box.right - box.width() / 5, box.bottom - box.height() / 5};
        const std::optional<apptest::TextOnPanel> colours =
            apptest::textOnPanel(frame, SCREEN_WIDTH, SCREEN_HEIGHT, inside);
        if (!colours) {
            return 0;
        }
        return std::max(apptest::inkRows(frame, SCREEN_WIDTH, SCREEN_HEIGHT, inside, colours->text).height(),
                        0);
    }

    /// Every entity under `root` (itself included), depth first.
    static std::vector<ecs::Entity*> entitiesUnder(ecs::Entity* root) {
        std::vector<ecs::Entity*> found;
        std::vector<ecs::Entity*> pending{root};
        while (!pending.empty()) {
            ecs::Entity* entity = pending.back();
            pending.pop_back();
            found.push_back(entity);
            for (ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
                pending.push_back(child);
            }
        }
        return found;
    }

    /// Measures every label under `root` that is drawn with some text, and every shown picture under it
    /// whose entity is named in `paintedWords`: adds a line to `poor` for each whose text does not stand
    /// out or is too small. @return the names of the labels and pictures measured.
    std::vector<std::string> measureTexts(ecs::Entity* root, const std::vector<std::string>& paintedWords,
                                          std::vector<std::string>& poor) {
        std::vector<std::string> measuredNames;
        const std::vector<std::uint8_t> frame = pixels();
        std::vector<ecs::Label*> labels;
        for (ecs::Entity* entity : entitiesUnder(root)) {
            const std::optional<apptest::PixelBox> box = apptest::drawnBox(entity);
            if (!box || layerOf(entity).empty()) {
                continue;
            }
            auto* sprite = screens::componentOf<ecs::Sprite>(entity);
            if (sprite && sprite->visible() &&
                std::find(paintedWords.begin(), paintedWords.end(), entity->name()) != paintedWords.end()) {
                measuredNames.push_back(entity->name());
                const int height = paintedWordHeight(frame, *box);
                if (height < LEAST_CAPITAL_HEIGHT) {
                    std::ostringstream line;
                    line << entity->name() << " (" << sprite->spriteName() << ") shows a word " << height
                         << " px tall";
                    poor.push_back(line.str());
                }
            }
            auto* label = screens::componentOf<ecs::Label>(entity);
            if (!label || label->text().empty()) {
                continue;
            }
            measuredNames.push_back(entity->name());
            labels.push_back(label);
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
        // Measuring a font draws over the frame: after every measure of the frame.
        for (ecs::Label* label : labels) {
            const double height = drawnCapitalHeight(*label);
            if (height < LEAST_CAPITAL_HEIGHT) {
                std::ostringstream line;
                line << label->getEntity()->name() << " \"" << label->text() << "\" has capitals " << height
                     << " px tall (" << label->fontName() << ")";
                poor.push_back(line.str());
            }
        }
        return measuredNames;
    }

    /// Captures the frame and checks every text under `root`, which must include the labels and pictures
    /// `expected`; `paintedWords` names the pictures whose words are measured.
    void expectLegible(const std::string& what, ecs::Entity* root, const std::vector<std::string>& expected,
                       const std::vector<std::string>& paintedWords = {}) {
        SCOPED_TRACE(what);
        ASSERT_NE(root, nullptr);
        const std::string path = capture("legibility-" + what + ".png");
        std::vector<std::string> poor;
        const std::vector<std::string> measured = measureTexts(root, paintedWords, poor);
        for (const std::string& name : expected) {
            EXPECT_NE(std::find(measured.begin(), measured.end(), name), measured.end())
                << name << " is not drawn";
        }
        for (const std::string& line : poor) {
            ADD_FAILURE() << line << " in " << path;
        }
    }

    /// The capital height of each font measured so far, by the font's name.
    std::map<std::string, int> m_capitalHeights;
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
        {"countdown",
         apptest::WAITING_SCENARIO,
         0,
         nullptr,
         "main_root",
         {"txtDaysToGo", "txtLabelDaysToGo", "status_level", "status_score"}},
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
        /// The pictures whose words are measured; a kart shown there has the longest colour word.
        std::vector<std::string> paintedWords;
    };
    const Case cases[] = {
        {"tutorial", &MainState::TUTORIAL_POPUP, nullptr, nullptr, {"label"}, {}},
        {"scan-popup", &MainState::SCAN_POPUP, nullptr, nullptr, {"label"}, {}},
        {"alert", &MainState::ALERT_POPUP, "label", "Oops! Could not claim the event bonus!", {"label"}, {}},
        {"ok-cancel", &MainState::OK_CANCEL_POPUP, nullptr, nullptr, {"label"}, {}},
        {"race-event",
         &MainState::INCIDENT_POPUP,
         "subheading",
         "Time ran out for the race event",
         {"heading", "points", "subheading", "timeLeft", "kartIcon", "incidentIcon"},
         {"kartIcon", "incidentIcon"}},
        {"race-event-success",
         &MainState::INCIDENT_SUCCESS_POPUP,
         "pointsLabel",
         "+50 points",
         {"title", "pointsLabel", "incidentIcon"},
         {"incidentIcon"}},
    };
    for (const Case& c : cases) {
        ecs::Entity* popup = mainScreen().addPopup(
            *c.bundle, {&mainScreen(), &MainState::onSingleButtonPopupUIAttach}, util::JSON());
        frames(2);
        if (c.label) {
            screens::setLabelText(popup, c.label, c.text);
        }
        if (!c.paintedWords.empty()) {
            if (auto* kart = screens::findComponent<ecs::Sprite>(popup, "kartIcon")) {
                kart->setSpriteName("KART_ICON_CRIMSON_SCANNED");
            }
        }
        frames(30);
        expectLegible(c.what, popup, c.expected, c.paintedWords);
        mainScreen().closePopup(popup);
        frames(2);
    }
}

TEST_F(ScreenLegibilityTest, TheOtherScreens) {
    // The kart page's sound buttons are discs with a word painted in.
    const std::vector<std::string> soundButtons = {
        "AUDIOBUTTON1_3.GARAGE_AUDIO_ICONS_L0", "AUDIOBUTTON2_2.GARAGE_AUDIO_ICONS_L0",
        "AUDIOBUTTON3_1.GARAGE_AUDIO_ICONS_L0", "AUDIOBUTTON4_0.GARAGE_AUDIO_ICONS_L0"};
    struct Case {
        const char* what;
        const char* transition;
        const char* root;
        std::vector<std::string> expected;
        std::vector<std::string> paintedWords;
    };
    const Case cases[] = {
        {"info", "SHOW_INFO", "info_root", {"txtAbout", "txtEula", "txtPrivacyPolicy"}, {}},
        {"promo", "SHOW_PROMO", "promo_root", {"txtDazarizi", "txtGo"}, {}},
        {"level", "SHOW_LEVEL", "level_root", {"text"}, {}},
        {"scan", "SCAN", "scan_root", {"title", "instruction"}, {}},
        {"kart", "SHOW_CAR_INFO", "carinfo_root", soundButtons, soundButtons},
    };
    for (const Case& c : cases) {
        serveState(apptest::WAITING_SCENARIO, 0);
        startOnMainScreen();
        frames(30);
        Singleton<SharedSelectionState>::m_instance->selectedKart = GameApp::KART_1_AMBER_ARROW;
        request(c.transition);
        frames(150); // the kart page's buttons have popped up
        expectLegible(c.what, find(c.root), c.expected, c.paintedWords);
    }
}

TEST_F(ScreenLegibilityTest, TheResultsScreen) {
    serveState(LEGIBILITY_SCENARIO, 250);
    startOnMainScreen();
    frames(30);
    request("SHOW_RESULTS");
    frames(150);
    // Each row's kart disc and name are words to read, and so is each race event of a voted kart's row
    // until its bonus has been counted.
    expectLegible("results-ranking", find("result_root"), {"rank", "score", "thumbnail", "name"},
                  {"thumbnail", "name"});
    ASSERT_TRUE(tap("btnNext"));
    frames(20);
    expectLegible("results-score-rows", find("result_root"),
                  {"rank", "score", "thumbnail", "name", "event1", "event2", "event3", "event4", "event5",
                   "eventslabel"},
                  {"thumbnail", "name", "event1", "event2", "event3", "event4", "event5", "eventslabel"});
    frames(600);
    expectLegible("results-score", find("result_root"), {"score", "lblRaceScore", "lblRaceTitle"});
}

} // namespace
