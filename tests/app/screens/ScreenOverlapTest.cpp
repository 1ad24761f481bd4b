// What a screen draws over its words leaves them readable: the scan screen's effect stays off the
// instruction below it, and the start flag's cloth carries no word of its own under the "GO!" plate.

#include "app/screens/CapturePixels.h"
#include "app/screens/MainScreenFixture.h"
#include "app/screens/ScanScreensFixture.h"

#include <ecs/Sprite.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/Control.h>
#include <screens/ScanState.h>
#include <screens/ScreenSupport.h>
#include <string>
#include <vector>

namespace {

class ScanEffectOverlapTest : public scantest::ScanScreensFixture {
protected:
    /// A frame time whose sums are exact.
    static constexpr float STEP = 1.0f / 64;
};

TEST_F(ScanEffectOverlapTest, TheEffectStaysOffTheInstructionThroughoutItsRun) {
    // The answer is held, so the effect plays on while the instruction shows.
    serve({heldScan()});
    showCode(scantest::AMBER_ARROW_CODE);
    request("SCAN");
    ScanState* scan = Singleton<ScanState>::m_instance;
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(waitFor([&] { return scan->isWaiting(); }));
    ecs::Entity* effect = find("GlimMetEffectAnimation");
    ASSERT_NE(effect, nullptr);
    auto* animation = screens::componentOf<ecs::Animation>(effect);
    ASSERT_NE(animation, nullptr);
    ecs::animation::Control* run = animation->animations.findActiveControl("GLIMMET_EFFECT");
    ASSERT_NE(run, nullptr);
    const float length = run->end();

    // Every part of the effect, at every eighth of a second of its run.
    const char* const parts[] = {"glow", "ring", "star", "scanline"};
    int looks = 0;
    for (float time = 0.0f; time < length; time += 8 * STEP) {
        frames(8, STEP);
        const std::optional<apptest::PixelBox> text = apptest::drawnBox(find("instruction"));
        ASSERT_TRUE(text);
        for (const char* part : parts) {
            ecs::Entity* entity = effect->findEntityByName(part);
            ASSERT_NE(entity, nullptr) << part;
            const std::optional<apptest::PixelBox> box = apptest::drawnBox(entity);
            ASSERT_TRUE(box) << part;
            EXPECT_FALSE(box->overlaps(*text))
                << part << " (" << box->left << "," << box->top << ")-(" << box->right << "," << box->bottom
                << ") meets the instruction (" << text->left << "," << text->top << ")-(" << text->right
                << "," << text->bottom << ") at " << time << " s";
            ++looks;
        }
    }
    EXPECT_GT(looks, 0);
    capture("overlap-scan-effect.png");
}

class StartFlagOverlapTest : public apptest::MainScreenFixture {};

TEST_F(StartFlagOverlapTest, TheFlagsClothCarriesNoWordUnderThePlate) {
    serveState(apptest::WAITING_SCENARIO, 0);
    startOnMainScreen();
    frames(90);
    ecs::Entity* start = find("RaceStartAnimation");
    ASSERT_NE(start, nullptr);
    auto* animation = screens::componentOf<ecs::Animation>(start);
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(animation->animations.playAction("GREEN_GO_FLAG_ANIM", ecs::animation::PLAYBACK_TO_END));
    // One second in: the flag has waved in and the plate has popped up; both fade from 1.6 s on.
    frames(60);
    auto* flag = screens::componentOf<ecs::Sprite>(start->findEntityByName("flag"));
    auto* plate = screens::componentOf<ecs::Sprite>(start->findEntityByName("go"));
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(plate, nullptr);
    const std::optional<apptest::PixelBox> flagBox = apptest::drawnBox(flag->getEntity());
    ASSERT_TRUE(flagBox);
    capture("overlap-start-flag.png");

    // The same moment without the plate, then without the flag too: what the flag adds in the plate's ink.
    plate->setVisible(false);
    frames(1, 0.0f);
    const std::vector<std::uint8_t> withFlag = pixels();
    flag->setVisible(false);
    frames(1, 0.0f);
    const std::vector<std::uint8_t> withoutFlag = pixels();
    const apptest::Rgb ink{20, 20, 28};
    const apptest::PixelBox box = flagBox->clippedTo(SCREEN_WIDTH, SCREEN_HEIGHT);
    int inked = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (apptest::pixelAt(withFlag, SCREEN_WIDTH, x, y).distance(ink) <= 24 &&
                apptest::pixelAt(withoutFlag, SCREEN_WIDTH, x, y).distance(ink) > 24) {
                ++inked;
            }
        }
    }
    EXPECT_EQ(inked, 0) << "pixels of lettering on the flag's cloth";
}

} // namespace
