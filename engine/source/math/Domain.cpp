/*
 * Describes a region of space as a type tag plus a flat array of floats, and draws random points
 * from it. A setter writes the tag and packs its arguments from slot 0 upwards; the samplers
 * switch on the tag and read the same slots back, so a setter's layout, the matching cases and the
 * count table have to change together. RandomUtil does the drawing. The one-number sampler builds
 * on the 2D one, which falls back to the 3D one for the remaining shapes.
 */
#include <cstdint>
#include <math/Domain.h>
#include <math/RandomUtil.h>

namespace math {

void Domain::setPoint2(int first, const float2& p) {
    m_parameters[first] = p.x;
    m_parameters[first + 1] = p.y;
}

void Domain::setPoint3(int first, const float3& p) {
    m_parameters[first] = p.x;
    m_parameters[first + 1] = p.y;
    m_parameters[first + 2] = p.z;
}

void Domain::setConstant(float v) {
    m_type = CONSTANT;
    m_parameters[0] = v;
}

void Domain::setRange(float a, float b) {
    m_type = RANGE;
    m_parameters[0] = a;
    m_parameters[1] = b;
}

void Domain::setPoint(const float3& p) {
    m_type = POINT;
    setPoint3(0, p);
}

void Domain::setSphere(const float3& centre, float r1, float r2) {
    m_type = SPHERE;
    setPoint3(0, centre);
    m_parameters[3] = r1;
    m_parameters[4] = r2;
}

void Domain::setLine(const float3& a, const float3& b) {
    m_type = LINE;
    setPoint3(0, a);
    setPoint3(3, b);
}

void Domain::setBox(const float3& a, const float3& b) {
    m_type = BOX;
    setPoint3(0, a);
    setPoint3(3, b);
}

void Domain::setCylinder(const float3& a, const float3& b, float r1, float r2) {
    m_type = CYLINDER;
    setPoint3(0, a);
    setPoint3(3, b);
    m_parameters[6] = r1;
    m_parameters[7] = r2;
}

void Domain::setDisk(const float3& centre, const float3& normal, float r1, float r2) {
    m_type = DISK;
    setPoint3(0, centre);
    setPoint3(3, normal);
    m_parameters[6] = r1;
    m_parameters[7] = r2;
}

void Domain::setRectangle(const float3& corner, const float3& e1, const float3& e2) {
    m_type = RECTANGLE;
    setPoint3(0, corner);
    setPoint3(3, e1);
    setPoint3(6, e2);
}

void Domain::setTriangle(const float3& a, const float3& b, const float3& c) {
    m_type = TRIANGLE;
    setPoint3(0, a);
    // Edges relative to a are stored, not the corners b and c, since the sampler adds weighted
    // edges to a. Corners (1, 1, 0), (3, 1, 0), (1, 4, 0) are kept as (1, 1, 0), (2, 0, 0), (0, 3,
    // 0).
    setPoint3(3, b - a);
    setPoint3(6, c - a);
}

void Domain::setPoint2D(const float2& p) {
    m_type = POINT_2D;
    setPoint2(0, p);
}

void Domain::setCircle2D(const float2& centre, float r1, float r2) {
    m_type = CIRCLE_2D;
    setPoint2(0, centre);
    m_parameters[2] = r1;
    m_parameters[3] = r2;
}

void Domain::setLine2D(const float2& a, const float2& b) {
    m_type = LINE_2D;
    setPoint2(0, a);
    setPoint2(2, b);
}

void Domain::setBox2D(const float2& a, const float2& b) {
    m_type = BOX_2D;
    setPoint2(0, a);
    setPoint2(2, b);
}

void Domain::setRectangle2D(const float2& corner, const float2& e1, const float2& e2) {
    m_type = RECTANGLE_2D;
    setPoint2(0, corner);
    setPoint2(2, e1);
    setPoint2(4, e2);
}

void Domain::setTriangle2D(const float2& a, const float2& b, const float2& c) {
    m_type = TRIANGLE_2D;
    setPoint2(0, a);
    setPoint2(2, b - a);
    setPoint2(4, c - a);
}

int Domain::getParameterCount(DomainType type) {
    // Slots used by each type, indexed by enum value, so the order has to follow DomainType; a
    // sphere's 5 is three centre coordinates and two radii. A type appended to the enum without an
    // entry here would count 0 slots and compare by its tag alone.
    static constexpr int counts[INVALID_TYPE] = {0, 1, 2, 3, 5, 6, 6, 8, 8, 9, 9, 2, 4, 4, 4, 6, 6};
    // The unsigned cast turns a negative value into a huge one, so the single test below rejects
    // both ends of the range.
    const auto index = static_cast<std::uint32_t>(type);
    return index < INVALID_TYPE ? counts[index] : 0;
}

// The match is exact, case included. An unknown name yields INVALID_TYPE, which counts no
// parameters and samples as the zero vector.
Domain::DomainType Domain::toDomainType(const std::string& name) {
    for (std::int32_t type = NONE; type < INVALID_TYPE; ++type) {
        if (name == DOMAIN_NAMES[type]) {
            return static_cast<DomainType>(type);
        }
    }
    return INVALID_TYPE;
}

float3 Domain::getRandomFloat3() const {
    const float* p = m_parameters;
    switch (m_type) {
    case CONSTANT:
        return {p[0], 0, 0};
    case RANGE:
        return {static_cast<float>(RandomUtil::getRandom(p[0], p[1])), 0, 0};
    case POINT:
        return point3(0);
    case SPHERE:
        return point3(0) + RandomUtil::getPointInSphere(p[3], p[4]);
    case LINE:
        return RandomUtil::getPointOnLine(point3(0), point3(3));
    case BOX:
        return RandomUtil::getPointInBox(point3(0), point3(3));
    case CYLINDER:
        return RandomUtil::getPointInCylinder(point3(0), point3(3), p[6], p[7]);
    case DISK:
        return RandomUtil::getPointOnDisk(point3(0), point3(3), p[6], p[7]);
    case RECTANGLE:
        return RandomUtil::getPointOnRectangle(point3(0), point3(3), point3(6));
    case TRIANGLE:
        return RandomUtil::getPointOnTriangle(point3(0), point3(3), point3(6));
    case POINT_2D:
        return {point2(0), 0};
    case CIRCLE_2D:
        return {RandomUtil::getPointOnDisk(point2(0), p[2], p[3]), 0};
    case LINE_2D:
        return {RandomUtil::getPointOnLine(point2(0), point2(2)), 0};
    case BOX_2D:
        return {RandomUtil::getPointInBox(point2(0), point2(2)), 0};
    case RECTANGLE_2D:
        return {RandomUtil::getPointOnRectangle(point2(0), point2(2), point2(4)), 0};
    case TRIANGLE_2D:
        return {RandomUtil::getPointOnTriangle(point2(0), point2(2), point2(4)), 0};
    default:
        return {};
    }
}

namespace {

/// A point of the border of the rectangle with corner a and edge vectors e1, e2: one draw picks one of the
/// four edges, each with probability one quarter, and a second one places the point on it.
float2 pointOnRectangleBorder(const float2& a, const float2& e1, const float2& e2) {
    // The two corners next to a; each of the four sides starts at one of them. With a = (0, 0), e1
    // = (4, 0), e2 = (0, 2) they are (4, 0) and (0, 2), and an edge draw of 0.1 picks the side
    // from (4, 0) to (4, 2).
    const float2 b = a + e1;
    const float2 c = a + e2;
    const double edge = RandomUtil::random();
    if (edge < 0.25) {
        return RandomUtil::getPointOnLine(b, float2(b.x, c.y));
    }
    if (edge < 0.5) {
        return RandomUtil::getPointOnLine(b, float2(c.x, b.y));
    }
    if (edge < 0.75) {
        return RandomUtil::getPointOnLine(c, float2(b.x, c.y));
    }
    return RandomUtil::getPointOnLine(c, float2(c.x, b.y));
}

} // namespace

float2 Domain::getRandomFloat2() const {
    const float* p = m_parameters;
    switch (m_type) {
    case NONE:
        return {};
    case CONSTANT:
        return {p[0], 0};
    case RANGE:
        return {static_cast<float>(RandomUtil::getRandom(p[0], p[1])), 0};
    case POINT:
    case POINT_2D:
        return point2(0);
    case CIRCLE_2D:
        return RandomUtil::getPointOnDisk(point2(0), p[2], p[3]);
    case LINE_2D:
        return RandomUtil::getPointOnLine(point2(0), point2(2));
    case BOX_2D:
        return RandomUtil::getPointInBox(point2(0), point2(2));
    case RECTANGLE_2D:
        // Only the outline is sampled here, whereas getRandomFloat3 fills the interior for the
        // same type.
        return pointOnRectangleBorder(point2(0), point2(2), point2(4));
    case TRIANGLE_2D:
        return RandomUtil::getPointOnTriangle(point2(0), point2(2), point2(4));
    default:
        // The other 3D shapes, and unknown types as the zero vector.
        return getRandomFloat3().xy();
    }
}

// Constants and ranges put their number in x, so they come back unchanged; a shape gives the x
// coordinate of a drawn point.
float Domain::getRandomFloat() const {
    return getRandomFloat2().x;
}

// Slots beyond the type's count are skipped, so leftovers of an earlier, larger shape do not
// matter. The floats are compared exactly, and a NaN in a used slot makes a domain unequal even to
// itself.
bool operator==(const Domain& a, const Domain& b) {
    if (a.getType() != b.getType()) {
        return false;
    }
    const int count = Domain::getParameterCount(a.getType());
    for (int i = 0; i < count; ++i) {
        if (a.getParameter(i) != b.getParameter(i)) {
            return false;
        }
    }
    return true;
}

} // namespace math
