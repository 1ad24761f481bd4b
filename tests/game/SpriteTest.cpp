#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <support/SizedTexture.h>

namespace {

using lang::Ptr;

/// A 200 x 100 image over a 256 x 256 texture, or over none.
class SheetImage : public gr::Image {
public:
    explicit SheetImage(bool textured)
        : m_texture(textured ? new support::SizedTexture(256, 256) : nullptr) {}
    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*,
              gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const img::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 200; }
    int height() const override { return 100; }
    img::SurfaceFormat format() const override { return img::SurfaceFormat::A8B8G8R8; }
    void getData(void**, int*) const override {}
    gr::Texture* getTexture() const override { return m_texture.get(); }

private:
    Ptr<support::SizedTexture> m_texture;
};

TEST(Sprite, TextureCoordinatesFollowTheTextureSizeAndTheRotation) {
    const Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(Ptr<gr::Image>(new SheetImage(true)).get());
    const float L = 100 / 256.0f, T = 50 / 256.0f;
    struct Case {
        game::Sprite::SourceRotation rotation;
        math::float2 corners[4]; // top-left, top-right, bottom-left, bottom-right
    };
    const float uprightR = 110 / 256.0f, uprightB = 70 / 256.0f; // 10 wide, 20 high
    const float rotatedR = 120 / 256.0f, rotatedB = 60 / 256.0f; // stored 20 wide, 10 high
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
            image ? new game::SpriteSheet(Ptr<gr::Image>(new SheetImage(false)).get())
                  : new game::SpriteSheet;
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
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(sheet->getSprite("b"), nullptr);
    EXPECT_EQ(game::Sprite::assetType().text(), "game::Sprite");
}

} // namespace
