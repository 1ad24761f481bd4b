/*
 * Draws sprites through a fake image and checks what reaches it: position, size and texture
 * corners. Sprites are made by a sheet's createSprite, and drawScaled leaves a record in the
 * image's draws list, so the tests pass nullptr where a context would go. They also check that a
 * sprite held by its own Ptr keeps drawing after its sheet has dropped it or is gone, and that a
 * sprite without an image draws nothing.
 */
#include "SheetFakes.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>

namespace {

using game::Anchor;
using game::test::FakeImage;
using lang::Ptr;

TEST(SpriteDraw, TheAnchorPlacesTheScaledSprite) {
    struct Case {
        Anchor anchor;
        float x, y; // where the top-left corner lands for a draw at (100, 50), scale (2, 3)
    };
    // 9 wide, 7 high, pivot (4, 5): odd sizes halve to the smaller half before scaling.
    const Case cases[] = {
        {Anchor(Anchor::TOP, Anchor::LEFT), 100, 50},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 100 - 4 * 2, 50 - 3 * 3},
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 100 - 9 * 2, 50 - 7 * 3},
        {Anchor(Anchor::PIVOT, Anchor::PIVOT), 100 - 4 * 2, 50 - 5 * 3},
        {Anchor(Anchor::BASELINE, 4), 100, 50 - 5 * 3},
        {Anchor(7, -1), 100, 50},
    };
    const Ptr<FakeImage> image = new FakeImage;
    const Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
    const game::Sprite* sprite = sheet->createSprite("s", 10, 20, 9, 7, 4, 5, game::Sprite::ROTATION_NONE);
    for (const Case& c : cases) {
        image->draws.clear();
        sprite->drawScaled(nullptr, 100, 50, 2, 3, c.anchor);
        ASSERT_EQ(image->draws.size(), 1u);
        const game::test::Draw& draw = image->draws[0];
        EXPECT_FLOAT_EQ(draw.x, c.x) << c.anchor.vertical << "/" << c.anchor.horizontal;
        EXPECT_FLOAT_EQ(draw.y, c.y) << c.anchor.vertical << "/" << c.anchor.horizontal;
        EXPECT_FLOAT_EQ(draw.width, 18);
        EXPECT_FLOAT_EQ(draw.height, 21);
        // The source corner opposite (10, 20) is 10 + 9 = 19 across and 20 + 7 = 27 down; the draw
        // scale must not enter the texture coordinates.
        EXPECT_FLOAT_EQ(draw.uv[3].x, 19 / 256.0f);
        EXPECT_FLOAT_EQ(draw.uv[3].y, 27 / 256.0f);
    }
}

TEST(SpriteDraw, ASpriteOutlivesItsSheetAndStillDraws) {
    const Ptr<FakeImage> image = new FakeImage;
    Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
    const Ptr<game::Sprite> kept = sheet->createSprite("s", 0, 0, 4, 4, 2, 2, game::Sprite::ROTATION_NONE);
    // Needs a Ptr of its own, because the next createSprite under the name "r" makes the sheet let
    // go of this one.
    const Ptr<game::Sprite> replaced =
        sheet->createSprite("r", 0, 0, 4, 4, 2, 2, game::Sprite::ROTATION_NONE);
    sheet->createSprite("r", 0, 0, 8, 8, 4, 4, game::Sprite::ROTATION_NONE);
    EXPECT_EQ(kept->getSheet(), sheet.get());
    EXPECT_EQ(replaced->getSheet(), nullptr); // the sheet no longer holds it

    sheet = nullptr;
    EXPECT_EQ(kept->getSheet(), nullptr);
    kept->drawScaled(nullptr, 10, 10, 1, 1, Anchor(Anchor::PIVOT, Anchor::PIVOT));
    replaced->drawScaled(nullptr, 10, 10, 1, 1, Anchor());
    ASSERT_EQ(image->draws.size(), 2u);
    // The pivot at 2 and scale 1 give 10 - 2 = 8, so the anchor still works without the sheet.
    EXPECT_FLOAT_EQ(image->draws[0].x, 8);
}

TEST(SpriteDraw, WithoutAnImageNothingIsDrawn) {
    const Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
    const game::Sprite* sprite = sheet->createSprite("s", 0, 0, 4, 4, 2, 2, game::Sprite::ROTATION_NONE);
    EXPECT_EQ(sprite->getImage(), nullptr);
    sprite->drawScaled(nullptr, 0, 0, 1, 1, Anchor()); // must not crash
}

} // namespace
