// The race-event popup as it is drawn: the type's disc can be read, and the popup keeps its width whatever
// its texts say.

#include "app/screens/CapturePixels.h"
#include "app/screens/MainScreenFixture.h"

#include <ecs/Sprite.h>
#include <screens/ScreenSupport.h>

namespace {

/// The least height in pixels of the word on a race-event type's disc.
constexpr int LEAST_DISC_TEXT_HEIGHT = 14;

// Keeps one race-event popup open over a settled main screen, so that each test can swap the
// popup's sprite or text in place and measure what is drawn.
class RaceEventPopupLookTest : public apptest::MainScreenFixture {
protected:
    // The state is served before the main screen starts, and 30 frames pass before the popup is
    // added. The two frames after it let the popup be drawn before a test measures it.
    void SetUp() override {
        MainScreenFixture::SetUp();
        serveState(apptest::WAITING_SCENARIO, 0);
        startOnMainScreen();
        frames(30);
        m_popup =
            mainScreen().addPopup(MainState::INCIDENT_POPUP,
                                  {&mainScreen(), &MainState::onSingleButtonPopupUIAttach}, util::JSON());
        frames(2);
    }

    ecs::Entity* m_popup = nullptr;
};

TEST_F(RaceEventPopupLookTest, TheWordOnEachTypesDiscIsLargeEnoughToRead) {
    for (const char* logo : {"EVENT_LOGO_DRIFTING", "EVENT_LOGO_BIGAIR", "EVENT_LOGO_TAKEOVER",
                             "EVENT_LOGO_LOOSETYRE", "EVENT_LOGO_BOOST"}) {
        SCOPED_TRACE(logo);
        auto* icon = screens::findComponent<ecs::Sprite>(m_popup, "incidentIcon");
        ASSERT_NE(icon, nullptr);
        // The same popup is reused for the five logos, so frames must run after the swap. Without
        // them the capture could still hold the previous disc.
        icon->setSpriteName(logo);
        frames(2);
        const std::string path = capture(std::string("race-event-") + logo + ".png");
        const std::optional<apptest::PixelBox> disc = apptest::drawnBox(icon->getEntity());
        ASSERT_TRUE(disc);
        // The middle of the disc, well inside its rim: its colour and the word's.
        const int half = disc->width() / 4;
        // The box reaches a quarter of the disc's width from the centre on each side. A disc 120
        // pixels wide gives half = 30, and the corners lie about 42 pixels out, well within the
        // radius of 60.
        const int x = (disc->left + disc->right) / 2;
        const int y = (disc->top + disc->bottom) / 2;
        const apptest::PixelBox middle{x - half, y - half, x + half, y + half};
        const std::vector<std::uint8_t> frame = pixels();
        const std::optional<apptest::TextOnPanel> word =
            apptest::textOnPanel(frame, SCREEN_WIDTH, SCREEN_HEIGHT, middle);
        ASSERT_TRUE(word) << "no word on the disc in " << path;
        // The height is measured on the colour that textOnPanel took for the word, so this must
        // follow the check that a word was found.
        const apptest::PixelBox rows =
            apptest::inkRows(frame, SCREEN_WIDTH, SCREEN_HEIGHT, middle, word->text, 40);
        EXPECT_GE(rows.height(), LEAST_DISC_TEXT_HEIGHT) << path;
        EXPECT_GE(word->contrast(), 4.5) << path;
    }
}

TEST_F(RaceEventPopupLookTest, ThePopupKeepsItsWidthWhenItsTextsChange) {
    std::optional<int> width;
    for (const char* text : {"Get race event bonus!", "Scan this kart now to get race event bonus!",
                             "Time ran out for the race event"}) {
        SCOPED_TRACE(text);
        screens::setLabelText(m_popup, "subheading", text);
        frames(2);
        capture("race-event-width.png");
        const std::optional<apptest::PixelBox> panel = apptest::drawnBox(m_popup->findEntityByName("panel"));
        ASSERT_TRUE(panel);
        const std::optional<apptest::PixelBox> label =
            apptest::drawnBox(m_popup->findEntityByName("subheading"));
        ASSERT_TRUE(label);
        // A constant width alone would also hold if a long text ran over the edge, so the label's
        // box must lie inside the panel's as well.
        EXPECT_TRUE(panel->contains(*label)) << "the text fits in the popup";
        // The first text sets the width; the two longer ones are compared with it.
        if (!width) {
            width = panel->width();
        }
        EXPECT_EQ(panel->width(), *width);
    }
}

} // namespace
