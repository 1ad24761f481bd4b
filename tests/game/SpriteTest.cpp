/*
 * Checks what createSprite works out and stores: the four texture corners, the 16-bit size and
 * pivot fields, and the sheet's entry for the name. Coordinates are source pixels divided by the
 * size of the texture, which may be larger than the image on it, and they are zero when there is
 * no texture. A sheet holds one sprite per name, so creating another under the same name releases
 * the first, which then lives on only through references held elsewhere.
 */
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <support/StubImage.h>

namespace {

using lang::Ptr;

/// A 200 x 100 image over a 256 x 256 texture, or over none.
support::StubImage* sheetImage(bool textured) {
    return textured ? new support::StubImage(200, 100, 256, 256) : new support::StubImage(200, 100);
}

TEST(Sprite, TextureCoordinatesFollowTheTextureSizeAndTheRotation) {
    // The temporary Ptr lets go of the image at the end of this statement; after that only a
    // reference held by the sheet can keep it alive.
    const Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(Ptr<gr::Image>(sheetImage(true)).get());
    // Divided by the texture's 256, not by the image's 200 and 100.
    const float L = 100 / 256.0f, T = 50 / 256.0f;
    struct Case {
        game::Sprite::SourceRotation rotation;
        math::float2 corners[4]; // top-left, top-right, bottom-left, bottom-right
    };
    const float uprightR = 110 / 256.0f, uprightB = 70 / 256.0f; // 10 wide, 20 high
    const float rotatedR = 120 / 256.0f, rotatedB = 60 / 256.0f; // stored 20 wide, 10 high
    // The corners are in the order of the upright sprite. Rotated clockwise in the sheet, its
    // top-left lies at the stored top-right, so the first corner is (120, 50) and the second (120,
    // 60), in pixels.
    const Case cases[] = {
        {game::Sprite::ROTATION_NONE, {{L, T}, {uprightR, T}, {L, uprightB}, {uprightR, uprightB}}},
        {game::Sprite::ROTATION_90_CW, {{rotatedR, T}, {rotatedR, rotatedB}, {L, T}, {L, rotatedB}}},
    };
    for (const Case& c : cases) {
        const game::Sprite* sprite = sheet->createSprite("s", 100, 50, 10, 20, 5, 10, c.rotation);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(sprite->textureCoordinates()[i].x, c.corners[i].x)
                << c.rotation << " corner " << i;
            EXPECT_FLOAT_EQ(sprite->textureCoordinates()[i].y, c.corners[i].y)
                << c.rotation << " corner " << i;
        }
    }
}

TEST(Sprite, WithoutATextureTheCoordinatesAreZeroAndFieldsWrapAt16Bits) {
    for (const bool image : {false, true}) {
        const Ptr<game::SpriteSheet> sheet =
            image ? new game::SpriteSheet(Ptr<gr::Image>(sheetImage(false)).get())
                  : new game::SpriteSheet;
        // 70000 comes back as 4464 and -40000 as 25536, the values left after wrapping modulo
        // 65536.
        const game::Sprite* sprite =
            sheet->createSprite("s", 1, 2, 70000, 3, -40000, 4, game::Sprite::ROTATION_NONE);
        EXPECT_EQ(sprite->getWidth(), 70000 - 65536);
        EXPECT_EQ(sprite->getPivotX(), -40000 + 65536);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sprite->textureCoordinates()[i].x, 0.0f);
            EXPECT_EQ(sprite->textureCoordinates()[i].y, 0.0f);
        }
    }
}

TEST(SpriteSheet, ASecondSpriteOfANameReplacesTheFirstWhichLivesWhileHeld) {
    const Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
    const Ptr<game::Sprite> first = sheet->createSprite("a", 0, 0, 1, 1, 0, 0, game::Sprite::ROTATION_NONE);
    game::Sprite* const second = sheet->createSprite("a", 0, 0, 2, 2, 0, 0, game::Sprite::ROTATION_NONE);
    EXPECT_EQ(sheet->getSprites().size(), 1u);
    EXPECT_EQ(sheet->getSprite("a"), second);
    EXPECT_EQ(first->getWidth(), 1);
    // The Ptr here is the one reference left, which shows that the sheet released the replaced
    // sprite.
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(sheet->getSprite("b"), nullptr);
    EXPECT_EQ(game::Sprite::assetType().text(), "game::Sprite");
}

} // namespace
