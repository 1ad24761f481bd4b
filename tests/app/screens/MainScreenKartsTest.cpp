// The karts of the main screen's island: built from the kart table, decorated on attach, clickable until
// their handlers are erased, and drawn where they stand.

#include "app/screens/CapturePixels.h"
#include "app/screens/MainScreenFixture.h"

#include <array>
#include <core/SharedSelectionState.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <lang/Event.h>
#include <screens/CarInfoState.h>
#include <screens/ScreenSupport.h>

namespace {

/// The colour of each kart's art in the generated bundle, 0xRRGGBB.
const std::map<std::string, std::uint32_t> KART_COLOURS = {
    {"1.AmberArrow", 0xD83A34},   {"2.BoltBuggy", 0x2F6FD8},    {"3.CinderCruiser", 0xEE8A2B},
    {"4.DashDragster", 0xE8C42A}, {"5.EmberExpress", 0xA3182E}, {"6.FlintFlyer", 0x7E848C},
    {"7.GaleGlider", 0xE8E8E8},   {"8.MossMower", 0x3BA84A},    {"9.NovaNomad", 0x8A4FC8},
    {"10.RustyRocket", 0x8B5A2B}, {"11.SlateSlider", 0xA8B0B8}, {"12.TangoTurbo", 0xE86FAE},
    {"13.AmberAnvil", 0xC9A227},
};

// Checks the karts from three sides: the entity tree that resetKarts builds, the log and states
// that a tap leads to, and the pixels and boxes of the drawn frame. Each kart is an entity named
// by its id, whose first child is the picture that carries the Clickable; "badge" and "flag" are
// found by name below it. Scanned cars are added before the screen starts, whereas voted karts are
// set on the shared selection and need a resetKarts to show. Frames must run after a build before
// clicks or drawn positions are tested, since handlers are set once the karts attach.
class MainScreenKartsTest : public apptest::MainScreenFixture {
protected:
    ecs::Entity* kartsContainer() { return find("karts"); }

    // Follows the sibling links, so the names come in child order and a kart built twice is listed
    // twice; comparing with the id list therefore checks order and count together.
    std::vector<std::string> kartNames(ecs::Entity* container) {
        std::vector<std::string> names;
        for (ecs::Entity* kart = container->firstChild(); kart; kart = kart->nextSibling()) {
            names.push_back(kart->name());
        }
        return names;
    }

    // Callers use the result without a null check, so ask only for a part that the kart has.
    static ecs::Sprite* spriteOf(ecs::Entity* kart, const std::string& part) {
        return screens::findComponent<ecs::Sprite>(kart, part);
    }

    /// Taps the picture of the kart `kartId`.
    void tapKart(const std::string& kartId) {
        // A failed assertion leaves only this helper, not the calling test, which goes on to its
        // own checks.
        ecs::Entity* kart = kartsContainer()->findEntityByName(kartId);
        ASSERT_NE(kart, nullptr) << kartId;
        const std::optional<math::float2> centre = centreOf(kart->firstChild());
        ASSERT_TRUE(centre) << kartId;
        tapPixels(*centre);
    }

    /// How many pixels of the 7 x 7 square around `centre` are within 24 of `rgb` in every channel.
    int pixelsNear(const math::float2& centre, std::uint32_t rgb) const {
        // The frame is fetched once per call and holds the last drawn state, so run the frames
        // first.
        const std::vector<std::uint8_t> frame = pixels();
        int count = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = static_cast<int>(centre.x) + dx;
                const int y = static_cast<int>(centre.y) + dy;
                // Points off the screen are skipped and not counted, so near an edge the result
                // cannot reach the full 49.
                if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) {
                    continue;
                }
                // Rows follow one another with four bytes to a pixel; the first three are compared
                // and the fourth is ignored.
                const std::size_t at = (static_cast<std::size_t>(y) * SCREEN_WIDTH + x) * 4;
                const int expected[] = {static_cast<int>((rgb >> 16) & 0xFF),
                                        static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
                // One channel out of range rules the pixel out. For 0xD83A34 the expected values
                // are 216, 58 and 52: a pixel of 200, 80, 52 counts, with differences 16, 22 and
                // 0, while 190 in the first channel is 26 away and does not.
                bool near = true;
                for (int channel = 0; channel < 3; ++channel) {
                    near = near && std::abs(frame[at + channel] - expected[channel]) <= 24;
                }
                count += near;
            }
        }
        return count;
    }
};

TEST_F(MainScreenKartsTest, ThirteenKartsStandByIdInTheOrderOfTheKartTable) {
    app().addScannedCar("2.BoltBuggy");
    app().addScannedCar("13.AmberAnvil");
    startOnMainScreen();
    frames(20);
    ecs::Entity* karts = kartsContainer();
    ASSERT_NE(karts, nullptr);
    const std::vector<std::string> ids = app().getKartIds();
    // Has to stop the test on a wrong count, because the next lines read the first two ids.
    ASSERT_EQ(ids.size(), 13u);
    EXPECT_EQ(ids.front(), "1.AmberArrow");
    // The ids sort as text: '.' comes before '0', so "1." precedes "10.", and both precede
    // "2.BoltBuggy".
    EXPECT_EQ(ids[1], "10.RustyRocket") << "byte order";
    EXPECT_EQ(kartNames(karts), ids);

    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        ecs::Entity* kart = karts->findEntityByName(id);
        const KartDescription* description = app().getDescription(id);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(screens::componentOf<ecs::Sprite>(kart->firstChild())->spriteName(),
                  description->kartSprite + "_UNSCANNED")
            << "the picture is the unscanned one even for a scanned kart";
        const bool scanned = id == "2.BoltBuggy" || id == "13.AmberAnvil";
        // The badge's sprite is set for every kart, scanned or not; only its visibility tells them
        // apart.
        EXPECT_EQ(spriteOf(kart, "badge")->spriteName(), "MAIN_GLIMMET_" + description->colourCode);
        EXPECT_EQ(spriteOf(kart, "badge")->visible(), scanned);
        EXPECT_FALSE(spriteOf(kart, "flag")->visible());
        const std::string row = screens::componentOf<ecs::Layer>(kart)->layer().text();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(row.rfind("kartrow", 0), 0u) << row;
    }
}

TEST_F(MainScreenKartsTest, AClickSelectsTheKartAndOpensItsInformation) {
    startOnMainScreen();
    frames(20);
    clearRecords();
    tapKart("13.AmberAnvil");
    frames(2);
    const std::vector<std::string> lines = logLines();
    const auto erased = std::find(lines.begin(), lines.end(), "MainState|eraseHandlers()");
    const auto clicked = std::find(lines.begin(), lines.end(), "MainState|Clicked on 13.AmberAnvil");
    // Both lines must be found before their order means anything: a missing click line would sit
    // at the end and make the comparison below pass.
    EXPECT_NE(erased, lines.end());
    EXPECT_NE(clicked, lines.end());
    EXPECT_LT(erased - lines.begin(), clicked - lines.begin()) << "handlers go before anything else happens";
    EXPECT_EQ(Singleton<SharedSelectionState>::m_instance->selectedKart, "13.AmberAnvil");
    EXPECT_NE(Singleton<CarInfoState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<MainState>::m_instance, nullptr);
}

TEST_F(MainScreenKartsTest, AfterEraseHandlersAClickDoesNothing) {
    startOnMainScreen();
    frames(20);
    mainScreen().eraseHandlers();
    for (ecs::Entity* kart = kartsContainer()->firstChild(); kart; kart = kart->nextSibling()) {
        // The Clickable component stays on the picture; only its handler is emptied.
        EXPECT_FALSE(screens::componentOf<ecs::Clickable>(kart->firstChild())->onClick) << kart->name();
    }
    clearRecords();
    tapKart("13.AmberAnvil");
    frames(2);
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
    EXPECT_EQ(Singleton<CarInfoState>::m_instance, nullptr);
    EXPECT_EQ(std::count(logLines().begin(), logLines().end(), "MainState|Clicked on 13.AmberAnvil"), 0);
}

TEST_F(MainScreenKartsTest, RebuildingReplacesTheKartsWhetherTheContainerIsAttachedOrNot) {
    startOnMainScreen();
    frames(20);
    const std::vector<std::string> ids = app().getKartIds();

    // This container is never put into the scene. Its "old" child is there to show that resetKarts
    // clears what it finds before building.
    const lang::Ptr<ecs::Entity> detached = new ecs::Entity("loose");
    detached->addChild(new ecs::Entity("old"));
    mainScreen().resetKarts(detached.get());
    EXPECT_EQ(kartNames(detached.get()), ids) << "the old child is gone, thirteen karts stand";
    // A second call on the filled container tells replacing from appending.
    mainScreen().resetKarts(detached.get());
    EXPECT_EQ(kartNames(detached.get()), ids) << "not twenty-six";

    mainScreen().resetKarts(kartsContainer());
    // In the attached container the handlers are set as the karts attach, so frames have to pass
    // before onClick is checked.
    frames(30);
    EXPECT_EQ(kartNames(kartsContainer()), ids);
    EXPECT_TRUE(screens::componentOf<ecs::Clickable>(kartsContainer()->firstChild()->firstChild())->onClick)
        << "the new karts are clickable once they attached";
}

TEST_F(MainScreenKartsTest, AKartTheTableLacksStandsAsAPlaceholderWithAWarning) {
    startOnMainScreen();
    frames(20);
    mainScreen().resetKart("UNKNOWN_KART", {});
    frames(30);
    // Exactly one warning is expected, although thirty frames have run since the build.
    EXPECT_EQ(logCount(lang::log::PRIORITY_WARNING, "MainState",
                       "The kart UNKNOWN_KART is not in the kart table; it stands as a placeholder"),
              1);
    ecs::Entity* kart = kartsContainer()->findEntityByName("UNKNOWN_KART");
    ASSERT_NE(kart, nullptr);
    EXPECT_FALSE(spriteOf(kart, "badge")->visible());
}

TEST_F(MainScreenKartsTest, ACaptureShowsEveryKartsBadgeInItsColourWhereItStands) {
    // Every kart is scanned before the screen is built, so that all thirteen badges are visible in
    // a single capture.
    for (const std::string& id : app().getKartIds()) {
        app().addScannedCar(id);
    }
    startOnMainScreen();
    frames(100);
    const std::string path = capture("main-screen-13-karts.png");
    for (const auto& [id, rgb] : KART_COLOURS) {
        SCOPED_TRACE(id);
        ecs::Entity* kart = kartsContainer()->findEntityByName(id);
        ASSERT_NE(kart, nullptr);
        const std::optional<math::float2> badge = centreOf(kart->findEntityByName("badge"));
        ASSERT_TRUE(badge);
        // 25 is just over half of the 49 pixels looked at, so the badge's colour must dominate
        // around its centre while some pixels may differ.
        EXPECT_GE(pixelsNear(*badge, rgb), 25) << "at " << badge->x << ", " << badge->y << " in " << path;
    }
}

TEST_F(MainScreenKartsTest, AScannedKartWearsItsBadgeOnItsPicture) {
    app().addScannedCar("2.BoltBuggy");
    app().addScannedCar("13.AmberAnvil");
    startOnMainScreen();
    frames(100);
    // Runs once on the karts the screen opened with and once on those from resetKarts, as both
    // must place the badge alike.
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "karts rebuilt" : "first karts");
        if (rebuilt) {
            mainScreen().resetKarts(kartsContainer());
            frames(60);
        }
        const std::string path =
            capture(rebuilt ? "main-screen-badges-rebuilt.png" : "main-screen-badges.png");
        // No frame runs between the capture and this read, so the pixels checked are those of the
        // saved picture.
        const std::vector<std::uint8_t> frame = pixels();
        // The first two karts are scanned; the third is not and serves as the counterexample.
        for (const char* id : {"2.BoltBuggy", "13.AmberAnvil", "12.TangoTurbo"}) {
            SCOPED_TRACE(id);
            ecs::Entity* kart = kartsContainer()->findEntityByName(id);
            ASSERT_NE(kart, nullptr);
            const std::optional<apptest::PixelBox> picture = apptest::drawnBox(kart->firstChild());
            const std::optional<apptest::PixelBox> badge = apptest::drawnBox(kart->findEntityByName("badge"));
            // A box is required for the hidden badge of 12.TangoTurbo as well, so its place is
            // checked even though it is not drawn.
            ASSERT_TRUE(picture && badge);
            EXPECT_TRUE(picture->contains(*badge))
                << "badge (" << badge->left << ", " << badge->top << ") to (" << badge->right << ", "
                << badge->bottom << ") on the kart (" << picture->left << ", " << picture->top << ") to ("
                << picture->right << ", " << picture->bottom << ")";
            // The badge's colour shows on the picture of a scanned kart, not on another's.
            const std::uint32_t rgb = KART_COLOURS.at(id);
            // The colours have no bits above the red byte, so red needs no mask: 0x2F6FD8 gives
            // 47, 111 and 216.
            const apptest::Rgb colour{static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                      static_cast<int>(rgb & 0xFF)};
            const apptest::PixelBox rows =
                apptest::inkRows(frame, SCREEN_WIDTH, SCREEN_HEIGHT, *picture, colour, 16);
            // Wrapping the id in a string makes this compare the text and not two pointers.
            EXPECT_EQ(!rows.empty(), std::string(id) != "12.TangoTurbo") << path;
        }
    }
}

TEST_F(MainScreenKartsTest, TheKartsVotedIntoTheRaceWearTheirFlag) {
    startOnMainScreen();
    frames(20);
    // As when the vote bar closes: the voted karts come back from the slots, built anew.
    Singleton<SharedSelectionState>::m_instance->votedKarts = {"1.AmberArrow", "2.BoltBuggy",
                                                               "12.TangoTurbo"};
    // The karts standing were built before the vote was set and wear no flag, so they have to be
    // built again.
    mainScreen().resetKarts(kartsContainer());
    frames(60);
    const std::string path = capture("main-screen-flags.png");
    const std::vector<std::uint8_t> frame = pixels();
    for (const auto& [id, rgb] : KART_COLOURS) {
        SCOPED_TRACE(id);
        const bool voted = id == "1.AmberArrow" || id == "2.BoltBuggy" || id == "12.TangoTurbo";
        ecs::Entity* kart = kartsContainer()->findEntityByName(id);
        ASSERT_NE(kart, nullptr);
        EXPECT_EQ(spriteOf(kart, "flag")->visible(), voted);
        if (!voted) {
            continue;
        }
        // The flag's cloth shows in the kart's colour, its pole standing on the kart's picture.
        const std::optional<apptest::PixelBox> flag = apptest::drawnBox(kart->findEntityByName("flag"));
        const std::optional<apptest::PixelBox> picture = apptest::drawnBox(kart->firstChild());
        ASSERT_TRUE(flag && picture);
        // Overlap is enough here; the next test asks for the flag to lie wholly on the picture.
        EXPECT_TRUE(flag->overlaps(*picture)) << path;
        const apptest::Rgb colour{static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                  static_cast<int>(rgb & 0xFF)};
        EXPECT_FALSE(apptest::inkRows(frame, SCREEN_WIDTH, SCREEN_HEIGHT, *flag, colour, 32).empty()) << path;
    }
}

TEST_F(MainScreenKartsTest, AVotedKartsFlagStaysOnItsOwnPictureClearOfEveryOtherKart) {
    startOnMainScreen();
    frames(20);
    const std::vector<std::string> ids = app().getKartIds();
    // Three karts at a time, as a vote has them, until every kart has worn its flag.
    for (std::size_t first = 0; first < ids.size(); first += 3) {
        std::array<std::string, 3> voted;
        // With thirteen ids the groups start at 0, 3, 6, 9 and 12. The last holds one kart, and
        // its other two slots stay empty strings, which the loop over the voted karts skips.
        for (std::size_t i = 0; i < voted.size() && first + i < ids.size(); ++i) {
            voted[i] = ids[first + i];
        }
        Singleton<SharedSelectionState>::m_instance->votedKarts = voted;
        mainScreen().resetKarts(kartsContainer());
        frames(60);
        // Dividing by the group size numbers the captures 0 to 4, so no group overwrites another's
        // picture.
        const std::string path = capture("main-screen-flags-" + std::to_string(first / 3) + ".png");
        for (const std::string& id : voted) {
            if (id.empty()) {
                continue;
            }
            SCOPED_TRACE(id);
            ecs::Entity* kart = kartsContainer()->findEntityByName(id);
            ASSERT_NE(kart, nullptr);
            // Visibility is asserted separately because the boxes below speak only of place.
            ASSERT_TRUE(spriteOf(kart, "flag")->visible());
            const std::optional<apptest::PixelBox> flag = apptest::drawnBox(kart->findEntityByName("flag"));
            const std::optional<apptest::PixelBox> own = apptest::drawnBox(kart->firstChild());
            ASSERT_TRUE(flag && own);
            EXPECT_TRUE(own->contains(*flag)) << path;
            // The flag is held against the pictures of the twelve other karts, voted or not; its
            // own is left out because the flag is meant to lie on it.
            for (ecs::Entity* other = kartsContainer()->firstChild(); other; other = other->nextSibling()) {
                if (other == kart) {
                    continue;
                }
                const std::optional<apptest::PixelBox> picture = apptest::drawnBox(other->firstChild());
                ASSERT_TRUE(picture) << other->name();
                EXPECT_FALSE(flag->overlaps(*picture))
                    << "the flag (" << flag->left << ", " << flag->top << ") to (" << flag->right << ", "
                    << flag->bottom << ") meets " << other->name() << " (" << picture->left << ", "
                    << picture->top << ") to (" << picture->right << ", " << picture->bottom << ") in "
                    << path;
            }
        }
    }
}

TEST_F(MainScreenKartsTest, AChoiceWhoseVoteFailedRaisesNoFlag) {
    // Second 10 falls in the vote's span from 0 to 100, so a vote is due when the failure arrives.
    serveState(apptest::ONE_RACE_SCENARIO, 10);
    startOnMainScreen();
    frames(2);
    Singleton<SharedSelectionState>::m_instance->votedKarts = {"1.AmberArrow", "2.BoltBuggy",
                                                               "12.TangoTurbo"};
    lang::event::post(SELECTION_FAILED);
    // Gives the posted event time to be handled and the rebuilt karts time to attach before their
    // flags are read.
    frames(60);
    for (const char* id : {"1.AmberArrow", "2.BoltBuggy", "12.TangoTurbo"}) {
        ecs::Entity* kart = kartsContainer()->findEntityByName(id);
        ASSERT_NE(kart, nullptr) << id;
        EXPECT_FALSE(spriteOf(kart, "flag")->visible()) << id << ": the vote is still needed";
    }
}

} // namespace
