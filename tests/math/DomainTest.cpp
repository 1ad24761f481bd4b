/*
 * Tests math::Domain, a shape given by a type and up to nine float parameters, from which random
 * points are drawn. The first tests cover what the setters store, the parameter counts, the type
 * names and equality. The later ones set up a shape, draw from it repeatedly and check each point
 * against the shape's bounds, since the points themselves cannot be predicted.
 */
#include "MathAssertions.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <math/Domain.h>
#include <string>
#include <vector>

namespace {

using math::Domain;
using math::float2;
using math::float3;
using math_test::near;

// Draws per sampling loop. The bounds hold for every draw; only the edge counts and the `inside`
// flag of the 2D rectangle test rest on chance.
constexpr int SAMPLES = 2000;

// Reads every slot, including those the current type does not use. Vectors of different lengths
// are unequal, so the nine-value lists in the tests rely on MAX_PARAMETERS being 9.
std::vector<float> parametersOf(const Domain& domain) {
    std::vector<float> parameters;
    for (int i = 0; i < Domain::MAX_PARAMETERS; ++i) {
        parameters.push_back(domain.getParameter(i));
    }
    return parameters;
}

// Every parameter set to 99, so that a test sees which ones a setter leaves alone.
Domain filledDomain() {
    Domain domain;
    // setRectangle writes all nine slots, so none keeps its default of zero.
    domain.setRectangle(float3(99, 99, 99), float3(99, 99, 99), float3(99, 99, 99));
    return domain;
}

// One setter and the state expected after it runs on a filled domain. `parameters` lists all nine
// slots, with 99 for those the setter must not touch.
struct SetterCase {
    const char* name;
    std::function<void(Domain&)> set;
    Domain::DomainType type;
    std::vector<float> parameters;
};

TEST(DomainTest, SettersStoreTheirTypeAndParametersAndKeepTheRest) {
    const float3 a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    const float2 p(1, 2), q(3, 4), r(5, 6);
    // Triangles are stored as a corner and two edge vectors, not as three corners: b - a is (3, 3,
    // 3) and c - a is (6, 6, 6), and in 2D q - p is (2, 2) and r - p is (4, 4). Rectangles store
    // their three arguments unchanged.
    const SetterCase cases[] = {
        {"constant",
         [](Domain& d) { d.setConstant(5); },
         Domain::CONSTANT,
         {5, 99, 99, 99, 99, 99, 99, 99, 99}},
        {"range", [](Domain& d) { d.setRange(1, 2); }, Domain::RANGE, {1, 2, 99, 99, 99, 99, 99, 99, 99}},
        {"point", [&](Domain& d) { d.setPoint(a); }, Domain::POINT, {1, 2, 3, 99, 99, 99, 99, 99, 99}},
        {"sphere", [&](Domain& d) { d.setSphere(a, 7, 8); }, Domain::SPHERE, {1, 2, 3, 7, 8, 99, 99, 99, 99}},
        {"line", [&](Domain& d) { d.setLine(a, b); }, Domain::LINE, {1, 2, 3, 4, 5, 6, 99, 99, 99}},
        {"box", [&](Domain& d) { d.setBox(a, b); }, Domain::BOX, {1, 2, 3, 4, 5, 6, 99, 99, 99}},
        {"cylinder",
         [&](Domain& d) { d.setCylinder(a, b, 7, 8); },
         Domain::CYLINDER,
         {1, 2, 3, 4, 5, 6, 7, 8, 99}},
        {"disk", [&](Domain& d) { d.setDisk(a, b, 7, 8); }, Domain::DISK, {1, 2, 3, 4, 5, 6, 7, 8, 99}},
        {"rectangle",
         [&](Domain& d) { d.setRectangle(a, b, c); },
         Domain::RECTANGLE,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"triangle",
         [&](Domain& d) { d.setTriangle(a, b, c); },
         Domain::TRIANGLE,
         {1, 2, 3, 3, 3, 3, 6, 6, 6}},
        {"point 2D",
         [&](Domain& d) { d.setPoint2D(p); },
         Domain::POINT_2D,
         {1, 2, 99, 99, 99, 99, 99, 99, 99}},
        {"circle 2D",
         [&](Domain& d) { d.setCircle2D(p, 7, 8); },
         Domain::CIRCLE_2D,
         {1, 2, 7, 8, 99, 99, 99, 99, 99}},
        {"line 2D", [&](Domain& d) { d.setLine2D(p, q); }, Domain::LINE_2D, {1, 2, 3, 4, 99, 99, 99, 99, 99}},
        {"box 2D", [&](Domain& d) { d.setBox2D(p, q); }, Domain::BOX_2D, {1, 2, 3, 4, 99, 99, 99, 99, 99}},
        {"rectangle 2D",
         [&](Domain& d) { d.setRectangle2D(p, q, r); },
         Domain::RECTANGLE_2D,
         {1, 2, 3, 4, 5, 6, 99, 99, 99}},
        {"triangle 2D",
         [&](Domain& d) { d.setTriangle2D(p, q, r); },
         Domain::TRIANGLE_2D,
         {1, 2, 2, 2, 4, 4, 99, 99, 99}},
    };
    for (const SetterCase& test : cases) {
        Domain domain = filledDomain();
        test.set(domain);
        EXPECT_EQ(domain.getType(), test.type) << test.name;
        EXPECT_EQ(parametersOf(domain), test.parameters) << test.name;
    }
}

TEST(DomainTest, ADefaultDomainIsNoneWithZeroParameters) {
    const Domain domain;
    EXPECT_EQ(domain.getType(), Domain::NONE);
    EXPECT_EQ(parametersOf(domain), std::vector<float>(9, 0.0f));
    EXPECT_EQ(domain.getRandomFloat3(), float3());
}

TEST(DomainTest, ParameterCountsFollowTheTypes) {
    // Indexed by the numeric value of the type, so the order must match the enumeration. A type
    // added before INVALID_TYPE needs an entry here, or the loop reads past the array.
    const int counts[] = {0, 1, 2, 3, 5, 6, 6, 8, 8, 9, 9, 2, 4, 4, 4, 6, 6};
    for (int type = 0; type < Domain::INVALID_TYPE; ++type) {
        EXPECT_EQ(Domain::getParameterCount(static_cast<Domain::DomainType>(type)), counts[type]) << type;
    }
    // Values just outside the valid types, at either end, have no parameters.
    EXPECT_EQ(Domain::getParameterCount(Domain::INVALID_TYPE), 0);
    EXPECT_EQ(Domain::getParameterCount(static_cast<Domain::DomainType>(-1)), 0);
}

TEST(DomainTest, TypesAreFoundByTheirExactNames) {
    for (int type = 0; type < Domain::INVALID_TYPE; ++type) {
        // DOMAIN_NAMES has to be in the same order as the enumeration for each name to lead back
        // to its index.
        EXPECT_EQ(Domain::toDomainType(math::DOMAIN_NAMES[type]), type);
    }
    EXPECT_EQ(Domain::toDomainType("BOX_2D"), Domain::BOX_2D);
    EXPECT_EQ(Domain::toDomainType("box_2d"), Domain::INVALID_TYPE);
    EXPECT_EQ(Domain::toDomainType(""), Domain::INVALID_TYPE);
}

TEST(DomainTest, EqualityComparesOnlyTheParametersInUse) {
    // `a` starts with zeros and `b` with 99s, so after the same setRange they can be equal only if
    // the seven unused slots are ignored.
    Domain a, b = filledDomain();
    a.setRange(1, 2);
    b.setRange(1, 2);
    EXPECT_EQ(a, b);

    b.setRange(1, 3);
    EXPECT_NE(a, b);

    // The second slots still hold 2 and 3 from the ranges, but a constant uses only the first.
    b.setConstant(1);
    a.setConstant(1);
    EXPECT_EQ(a, b);
    // setType changes the type without touching the parameters, so here a differing type makes the
    // domains unequal.
    b.setType(Domain::RANGE);
    EXPECT_NE(a, b);
}

// Components that a shape does not define are zero, and narrower samples keep the leading ones:
// the point (1, 2, 3) gives (1, 2) in 2D.
TEST(DomainTest, OneDimensionalAndPointDomainsSampleTheirValues) {
    Domain domain;
    domain.setConstant(4);
    EXPECT_EQ(domain.getRandomFloat3(), float3(4, 0, 0));
    EXPECT_EQ(domain.getRandomFloat(), 4.0f);

    domain.setPoint(float3(1, 2, 3));
    EXPECT_EQ(domain.getRandomFloat3(), float3(1, 2, 3));
    EXPECT_EQ(domain.getRandomFloat2(), float2(1, 2));

    domain.setPoint2D(float2(5, 6));
    EXPECT_EQ(domain.getRandomFloat3(), float3(5, 6, 0));

    domain.setRange(2, 3);
    for (int i = 0; i < SAMPLES; ++i) {
        const float v = domain.getRandomFloat();
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 3.0f);
    }
}

TEST(DomainTest, UnknownTypesSampleAsZeroWhateverTheirParameters) {
    // Filled with 99s, so that a zero result cannot come from the parameters.
    Domain domain = filledDomain();
    domain.setType(static_cast<Domain::DomainType>(99));
    EXPECT_EQ(domain.getRandomFloat3(), float3());
    EXPECT_EQ(domain.getRandomFloat2(), float2());
}

TEST(DomainTest, TriangleSamplesStayInsideTheTriangle) {
    Domain domain;
    domain.setTriangle(float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0));
    for (int i = 0; i < SAMPLES; ++i) {
        const float3 p = domain.getRandomFloat3();
        ASSERT_GE(p.x, 0.0f);
        ASSERT_GE(p.y, 0.0f);
        // The slanted side is x + y = 1, and the small margin allows for float rounding on it.
        ASSERT_LE(p.x + p.y, 1.0f + 1e-6f);
        ASSERT_EQ(p.z, 0.0f);
    }
}

TEST(DomainTest, AUnitCircleSamplesOnTheCircleAroundItsCentre) {
    Domain domain;
    // With both radii equal to 1 the ring has no width, so each sample must lie at distance 1 from
    // the centre.
    domain.setCircle2D(float2(3, 4), 1, 1);
    for (int i = 0; i < SAMPLES; ++i) {
        const float2 p = domain.getRandomFloat2() - float2(3, 4);
        ASSERT_NEAR(math::length(p), 1.0f, 1e-5f);
    }
}

TEST(DomainTest, A2DRectangleSamplesItsBorderIn2DAndItsAreaIn3D) {
    Domain domain;
    // The arguments are a corner and two edge vectors, so x runs from 1 to 5 and y from 1 to 3.
    domain.setRectangle2D(float2(1, 1), float2(4, 0), float2(0, 2));
    int onEdge[4] = {};
    bool inside = false;
    for (int i = 0; i < SAMPLES; ++i) {
        const float2 p = domain.getRandomFloat2();
        // Exact comparison works because a border coordinate is a small whole number, which a
        // float holds exactly. A sample at a corner counts for two edges.
        const bool left = p.x == 1, right = p.x == 5, top = p.y == 1, bottom = p.y == 3;
        ASSERT_TRUE(left || right || top || bottom) << p.x << ", " << p.y;
        ASSERT_TRUE(p.x >= 1 && p.x <= 5 && p.y >= 1 && p.y <= 3) << p.x << ", " << p.y;
        onEdge[0] += left;
        onEdge[1] += right;
        onEdge[2] += top;
        onEdge[3] += bottom;

        const float3 q = domain.getRandomFloat3();
        ASSERT_TRUE(q.x >= 1 && q.x <= 5 && q.y >= 1 && q.y <= 3 && q.z == 0);
        // Strict comparisons leave out the border, so a single hit proves that 3D samples reach
        // the interior.
        inside = inside || (q.x > 1 && q.x < 5 && q.y > 1 && q.y < 3);
    }
    // Each edge has probability one quarter, whatever its length.
    for (int count : onEdge) {
        // About 500 of the 2000 draws are expected on each edge. Asking for more than 250 leaves a
        // margin so wide that chance alone will practically not fail it.
        EXPECT_GT(count, SAMPLES / 8);
    }
    EXPECT_TRUE(inside);
}

TEST(DomainTest, BoxAndLineSamplesStayInTheirShapes) {
    Domain box, line;
    box.setBox(float3(1, 2, 3), float3(2, 4, 6));
    // From (0, 0) to (2, 4) every point has y = 2x, which the loop checks along with the range of
    // x.
    line.setLine2D(float2(0, 0), float2(2, 4));
    for (int i = 0; i < SAMPLES; ++i) {
        const float3 p = box.getRandomFloat3();
        ASSERT_TRUE(p.x >= 1 && p.x <= 2 && p.y >= 2 && p.y <= 4 && p.z >= 3 && p.z <= 6);
        const float2 q = line.getRandomFloat2();
        ASSERT_NEAR(q.y, 2 * q.x, 1e-5f);
        ASSERT_TRUE(q.x >= 0 && q.x <= 2);
    }
}

TEST(DomainTest, A3DShapeGivesTheXAndYOfIts3DSampleIn2D) {
    Domain domain;
    domain.setSphere(float3(10, 20, 30), 1, 1);
    for (int i = 0; i < SAMPLES; ++i) {
        // Dropping z can bring a point on the unit sphere anywhere from 0 to 1 away from the
        // centre, so only the upper bound is checked.
        const float2 p = domain.getRandomFloat2() - float2(10, 20);
        ASSERT_LE(math::length(p), 1.0f + 1e-5f);
    }
}

} // namespace
