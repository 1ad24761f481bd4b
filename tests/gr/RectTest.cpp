/*
 * Pins down how gr::Rect builds, compares and stores its four edges, and how its size follows from
 * them by plain subtraction.
 */
#include <climits>
#include <gr/Rect.h>
#include <gtest/gtest.h>

using gr::Rect;

TEST(Rect, SizeConstructorStartsAtTheOrigin) {
    EXPECT_EQ(Rect(3, 4), Rect(0, 0, 3, 4));
    EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
}

TEST(Rect, EqualityComparesEveryEdge) {
    const Rect r(1, 2, 3, 4);
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    // Each rectangle differs from r in a single edge.
    EXPECT_NE(r, Rect(9, 2, 3, 4));
    EXPECT_NE(r, Rect(1, 9, 3, 4));
    EXPECT_NE(r, Rect(1, 2, 9, 4));
    EXPECT_NE(r, Rect(1, 2, 3, 9));
}

TEST(Rect, SettersStoreEdgesUnchanged) {
    Rect r;
    r.setLeft(10);
    r.setTop(-20);
    r.setRight(-30);
    r.setBottom(40);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, -20);
    EXPECT_EQ(r.right, -30);
    EXPECT_EQ(r.bottom, 40);
    // Crossed edges are not swapped: -30 - 10 gives a negative width.
    EXPECT_EQ(r.width(), -40);
    EXPECT_EQ(r.height(), 60);
}

// INT_MAX - INT_MIN is 2^32 - 1, which wraps to -1 in 32 bits.
TEST(Rect, SizeOfFarApartEdgesWrapsInsteadOfOverflowing) {
    const Rect r(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(r.width(), -1);
    EXPECT_EQ(r.height(), -1);
}
