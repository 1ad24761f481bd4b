/*
 * Places a 10 x 20 sprite in composites and checks the bounds, the lookup by name and the lifetime
 * of the sprite. The bounds enclose the transformed visible items, and the pivot is the distance
 * from their left and top edge to the origin. Adding an item brings the bounds up to date, so most
 * tests read them straight away.
 */
#include <cmath>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>

namespace {

using lang::Ptr;
using math::float2;

// The sheet must be declared before the sprite, because members are initialised in that order and
// the sprite is created from the sheet.
class CompoSpriteTest : public ::testing::Test {
protected:
    Ptr<game::SpriteSheet> m_sheet = new game::SpriteSheet;
    // 10 x 20 with its pivot at the centre.
    game::Sprite* m_sprite = m_sheet->createSprite("s", 0, 0, 10, 20, 5, 10, game::Sprite::ROTATION_NONE);
};

// In the last row x runs from 3.7 - 10 = -6.3 to 13.7, cut to -6 and 13, which gives width 19 and
// pivot 6. In y, -22.2 and 17.8 become -22 and 17, so the height is 39 and the pivot 22.
TEST_F(CompoSpriteTest, BoundsFollowEachItemsTransform) {
    struct Case {
        const char* what;
        float2 position, scale, flip;
        float rotation;
        int width, height, pivotX, pivotY;
    };
    const float quarter = 1.5707964f;
    const Case cases[] = {
        {"upright", {0, 0}, {1, 1}, {1, 1}, 0, 10, 20, 5, 10},
        {"mirrored about the pivot", {0, 0}, {1, 1}, {-1, 1}, 0, 10, 20, 5, 10},
        {"a quarter turn", {0, 0}, {1, 1}, {1, 1}, quarter, 20, 10, 10, 5},
        {"moved and scaled, corners truncated toward zero", {3.7f, -2.2f}, {2, 2}, {1, 1}, 0, 19, 39, 6, 22},
    };
    for (const Case& c : cases) {
        const Ptr<game::CompoSprite> compo = new game::CompoSprite;
        compo->addSprite("s", "", m_sprite, c.position, c.scale, c.flip, c.rotation);
        EXPECT_EQ(compo->getWidth(), c.width) << c.what;
        EXPECT_EQ(compo->getHeight(), c.height) << c.what;
        EXPECT_EQ(compo->getPivotX(), c.pivotX) << c.what;
        EXPECT_EQ(compo->getPivotY(), c.pivotY) << c.what;
    }
}

// The two plain items span -5 to 5 and 95 to 105, hence width 110 and pivot 5. An item with a name
// of its own is filed under both names joined by "#", so it does not replace the plain "s".
TEST_F(CompoSpriteTest, ItemsOfOneNameAllCountAndTheMapFindsTheLast) {
    const Ptr<game::CompoSprite> compo = new game::CompoSprite;
    game::CompoSprite::Entry* first = compo->addSprite("s", 0, 0, m_sprite);
    game::CompoSprite::Entry* second = compo->addSprite("s", 100, 0, m_sprite);
    game::CompoSprite::Entry* named = compo->addSprite("s", "arm", m_sprite, {0, 0}, {1, 1}, {1, 1}, 0);
    ASSERT_EQ(compo->getEntries().size(), 3u);
    EXPECT_EQ(compo->getEntries()[0].get(), first);
    EXPECT_EQ(compo->getEntry("s"), second);
    EXPECT_EQ(compo->getEntry("s#arm"), named);
    EXPECT_EQ(compo->getWidth(), 110);
    EXPECT_EQ(compo->getPivotX(), 5);
}

TEST_F(CompoSpriteTest, WithNoVisibleItemTheBoundsAreZero) {
    const Ptr<game::CompoSprite> compo = new game::CompoSprite;
    compo->addSprite("s", 0, 0, m_sprite)->visible = false;
    // The flag was changed directly after the item was added, so the bounds are recalculated by
    // hand.
    compo->calculateBounds();
    EXPECT_EQ(compo->getWidth(), 0);
    EXPECT_EQ(compo->getHeight(), 0);
    EXPECT_EQ(compo->getPivotX(), 0);
    EXPECT_EQ(compo->getPivotY(), 0);
}

// Converting NaN or a float beyond the int range to int is undefined in C++, so such corners need
// handling before they are truncated. The test asks only for sizes that are not negative.
TEST_F(CompoSpriteTest, WildTransformsKeepTheBoundsFinite) {
    const float nan = std::nanf("");
    const Ptr<game::CompoSprite> compo = new game::CompoSprite;
    compo->addSprite("s", "", m_sprite, {3e38f, -3e38f}, {1e30f, nan}, {1, 1}, 0);
    EXPECT_GE(compo->getWidth(), 0);
    EXPECT_GE(compo->getHeight(), 0);
}

TEST_F(CompoSpriteTest, ACompositeKeepsItsSpritesAfterTheSheetGoes) {
    const Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet;
    const Ptr<game::CompoSprite> compo = new game::CompoSprite;
    compo->addSprite("s", 0, 0, m_sprite);
    set->add("c", compo.get());
    // Drops the fixture's reference to the sheet. From here the sprite is reached through the set
    // and its composite, not through m_sprite.
    m_sheet = nullptr;
    const game::Sprite* sprite = set->get("c")->getEntry("s")->sprite.get();
    EXPECT_EQ(sprite->getName(), "s");
    EXPECT_EQ(sprite->getWidth(), 10);
    EXPECT_EQ(set->get("missing"), nullptr);
}

} // namespace
