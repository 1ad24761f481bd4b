#pragma once

#include <math/float2.h>
#include <math/float3.h>

namespace math {

/// Random numbers and random points from the one process-wide generator.
///
/// The generator is a complementary multiply-with-carry generator (lag 4096, multiplier 18782) whose table
/// is filled on first use by xorshift128 from fixed seeds: every run of the program draws the same
/// sequence, and nothing reseeds it. Each function states how many words it draws; each draw u is a
/// uniform double in [0, 1), narrowed to float before it enters a point formula.
///
/// ```
/// float delay = float(math::RandomUtil::getRandom(0.5, 2.0));
/// math::float2 p = math::RandomUtil::getPointOnTriangle(a, b - a, c - a);
/// ```
///
/// The generator has no lock: main thread only.
class RandomUtil {
public:
    RandomUtil() = delete;

    /// One draw: the next word divided by 2^32, in [0, 1).
    static double random();

    /// One draw u: a + (b - a) u.
    static double getRandom(double a, double b);

    /// One draw t: a + (b - a) t, a point of the segment from a to b.
    static float2 getPointOnLine(const float2& a, const float2& b);
    static float3 getPointOnLine(const float3& a, const float3& b);

    /// One draw per axis, x first: each coordinate a + (b - a) u, a point of the box with opposite corners
    /// a and b.
    static float2 getPointInBox(const float2& a, const float2& b);
    static float3 getPointInBox(const float3& a, const float3& b);

    /// Two draws s, then t: corner + s e1 + t e2, a uniform point of the parallelogram.
    static float2 getPointOnRectangle(const float2& corner, const float2& e1, const float2& e2);
    static float3 getPointOnRectangle(const float3& corner, const float3& e1, const float3& e2);

    /// Two draws s, then t, both replaced by 1 - s and 1 - t when s + t >= 1: a + s e1 + t e2, a uniform
    /// point of the triangle with corner a and edge vectors e1 and e2.
    static float2 getPointOnTriangle(const float2& a, const float2& e1, const float2& e2);
    static float3 getPointOnTriangle(const float3& a, const float3& e1, const float3& e2);

    /// Two draws u1, u2: the point (R cos a, R sin a) with R = r2 + (r1 - r2) u1^2 and a = 2 pi u2, so that
    /// the radius lies between r1 and r2 and gathers towards r2.
    static void getPointOnDisk(float r1, float r2, float& x, float& y);
    /// Two draws: `centre` plus a point of the 2D disk form.
    static float2 getPointOnDisk(const float2& centre, float r1, float r2);
    /// Two draws: a point of the disk around `centre` in the plane orthogonal to `normal` (a basis from
    /// float3x3::generateOrthonormalBasisFromZ). A zero normal gives `centre`.
    static float3 getPointOnDisk(const float3& centre, const float3& normal, float r1, float r2);

    /// Three draws: an offset from a sphere's centre in a random direction, at the radius
    /// r2 + (r1 - r2) u^3.
    static float3 getPointInSphere(float r1, float r2);

    /// Three draws: a point at the height of the third draw along the axis from a to b, at a disk-form
    /// distance (two draws) from the axis. A zero axis gives a.
    static float3 getPointInCylinder(const float3& a, const float3& b, float r1, float r2);
};

} // namespace math
