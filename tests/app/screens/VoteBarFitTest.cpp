// The vote bar fits on the screen: measured where each part is drawn in the frame, with empty slots and
// with karts in the slots.

#include "app/screens/BarScreenFixture.h"
#include "app/screens/CapturePixels.h"

#include <core/SharedSelectionState.h>
#include <gtest/gtest.h>
#include <screens/MainVoteState.h>

namespace {

const char* const VOTE_SCENARIO = R"({"launchAt": 100000, "races": [{"raceId": 7, "track": "JUNGLE",
    "announceAt": 0, "startAt": 100, "endAt": 200, "defaultKarts": []}]})";

class VoteBarFitTest : public apptest::BarScreenFixture {
protected:
    static apptest::PixelBox boxOf(ecs::Entity* entity) {
        const std::optional<apptest::PixelBox> box = apptest::drawnBox(entity);
        EXPECT_TRUE(box) << (entity ? entity->name() : "(none)") << " draws nothing";
        return box.value_or(apptest::PixelBox{});
    }
    static std::string describe(const apptest::PixelBox& box) {
        return "(" + std::to_string(box.left) + ", " + std::to_string(box.top) + ") to (" +
               std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")";
    }

    /// Opens the vote bar, with two karts in its slots when `filled`, and checks where its parts are
    /// drawn: inside the window and the bar's frame, clear of the track icon and of one another.
    void expectTheBarFits(bool filled) {
        startServer(VOTE_SCENARIO);
        startOnBar<MainVoteState>();
        if (filled) {
            // A bar built again finds the karts of the choice in its slots.
            // Two: a kart's icon stands beside a kart's and beside an empty slot.
            Singleton<SharedSelectionState>::m_instance->votedKarts = {"1.AmberArrow", "10.RustyRocket", ""};
            states().applyTransition("BACK");
            frames(2);
            startOnBar<MainVoteState>();
        }
        frames(60);
        capture(filled ? "vote-bar-fit-filled.png" : "vote-bar-fit-empty.png");
        ecs::Entity* bar = Singleton<MainVoteState>::m_instance->m_root;
        const apptest::PixelBox window{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        const apptest::PixelBox frame = boxOf(bar);
        const apptest::PixelBox track = boxOf(bar->findEntityByName("trackIcon"));
        EXPECT_TRUE(window.contains(frame)) << "the frame " << describe(frame);

        std::vector<std::pair<std::string, apptest::PixelBox>> parts = {
            {"btnSubmit", boxOf(bar->findEntityByName("btnSubmit"))},
            {"txtSubmit", boxOf(bar->findEntityByName("txtSubmit"))},
        };
        for (const char* slotName : {"slot01", "slot02", "slot03"}) {
            ecs::Entity* slot = bar->findEntityByName(slotName);
            ASSERT_NE(slot, nullptr);
            if (slot->firstChild()) {
                parts.emplace_back(std::string(slotName) + " kart", boxOf(slot->firstChild()->firstChild()));
            } else {
                parts.emplace_back(slotName, boxOf(slot));
            }
        }
        for (const auto& [name, box] : parts) {
            SCOPED_TRACE(name + " " + describe(box) + " in the frame " + describe(frame));
            EXPECT_TRUE(window.contains(box)) << "inside the window";
            EXPECT_TRUE(frame.contains(box, 1)) << "inside the frame";
            EXPECT_FALSE(box.overlaps(track)) << "clear of the track icon " << describe(track);
        }
        for (std::size_t a = 2; a < parts.size(); ++a) {
            for (std::size_t b = a + 1; b < parts.size(); ++b) {
                EXPECT_FALSE(parts[a].second.overlaps(parts[b].second))
                    << parts[a].first << " " << describe(parts[a].second) << " and " << parts[b].first << " "
                    << describe(parts[b].second);
            }
        }
    }
};

TEST_F(VoteBarFitTest, EmptySlotsFitAndLeaveTheTrackInSight) {
    expectTheBarFits(false);
}

TEST_F(VoteBarFitTest, KartsInTheSlotsFitBesideTheEmptyOne) {
    expectTheBarFits(true);
}

} // namespace
