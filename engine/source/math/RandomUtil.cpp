/*
 * Turns one shared stream of 32-bit random integers into fractions and then into points on or in
 * simple shapes. The generator seeds itself on the first draw from fixed constants, so a run that
 * makes the same calls in the same order gets the same points. The shape methods scale fractions
 * by the edges, radii or axes passed in and take one to three draws each, so adding or reordering
 * a draw shifts the later results of all callers.
 */
#include <cmath>
#include <cstdint>
#include <math/RandomUtil.h>
#include <math/float3x3.h>

namespace math {
namespace {

/// Marsaglia's complementary multiply-with-carry generator, its table filled by xorshift128 from the
/// published seeds. Zero-initialised, so it needs no constructor that could run late.
class Generator {
public:
    std::uint32_t next() {
        if (!m_seeded) {
            seed();
        }
        constexpr std::uint64_t multiplier = 18782;
        m_index = (m_index + 1) & (SIZE - 1);
        // The product needs 64 bits; its upper half becomes the new carry.
        const std::uint64_t t = multiplier * m_table[m_index] + m_carry;
        m_carry = static_cast<std::uint32_t>(t >> 32);
        std::uint32_t x = static_cast<std::uint32_t>(t) + m_carry;
        // A sum below the carry has wrapped past 32 bits. With a low half of 0xFFFFFFFF and carry
        // 1 the sum is 0, so x becomes 1 and the carry 2.
        if (x < m_carry) {
            ++x;
            ++m_carry;
        }
        m_table[m_index] = 0xFFFFFFFEu - x;
        return m_table[m_index];
    }

private:
    // Has to stay a power of two, because next() wraps the index with a mask.
    static constexpr std::uint32_t SIZE = 4096;

    void seed() {
        std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
        for (std::uint32_t& word : m_table) {
            const std::uint32_t t = x ^ (x << 11);
            x = y;
            y = z;
            z = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            word = w;
        }
        m_carry = 362436;
        m_index = SIZE - 1;
        m_seeded = true;
    }

    std::uint32_t m_table[SIZE];
    std::uint32_t m_carry;
    std::uint32_t m_index;
    bool m_seeded;
};

Generator generator;

/// One draw narrowed to float, as the point formulas take it.
float draw() {
    // Values just under 1 can round up to 1.0f, so unlike random() this can return its upper end.
    return static_cast<float>(RandomUtil::random());
}

/// 2 pi in single precision.
constexpr float TWO_PI = 2.0f * 3.14159265358979323846f;

} // namespace

double RandomUtil::random() {
    return generator.next() / 4294967296.0;
}

double RandomUtil::getRandom(double a, double b) {
    return a + (b - a) * random();
}

float2 RandomUtil::getPointOnLine(const float2& a, const float2& b) {
    return a + (b - a) * draw();
}

float3 RandomUtil::getPointOnLine(const float3& a, const float3& b) {
    return a + (b - a) * draw();
}

float2 RandomUtil::getPointInBox(const float2& a, const float2& b) {
    const float x = a.x + (b.x - a.x) * draw();
    const float y = a.y + (b.y - a.y) * draw();
    return {x, y};
}

float3 RandomUtil::getPointInBox(const float3& a, const float3& b) {
    const float x = a.x + (b.x - a.x) * draw();
    const float y = a.y + (b.y - a.y) * draw();
    const float z = a.z + (b.z - a.z) * draw();
    return {x, y, z};
}

float2 RandomUtil::getPointOnRectangle(const float2& corner, const float2& e1, const float2& e2) {
    // Separate statements fix the order of the draws; inside one sum the compiler could evaluate
    // them either way and swap s and t.
    const float s = draw();
    const float t = draw();
    return corner + e1 * s + e2 * t;
}

float3 RandomUtil::getPointOnRectangle(const float3& corner, const float3& e1, const float3& e2) {
    const float s = draw();
    const float t = draw();
    return corner + e1 * s + e2 * t;
}

namespace {

/// Two draws (s, t) of a point of the unit triangle: pairs beyond the diagonal are folded back inside.
void drawTriangle(float& s, float& t) {
    s = draw();
    t = draw();
    // (0.8, 0.5) becomes (0.2, 0.5). The mirrored half has the same area, so points stay evenly
    // spread without drawing again.
    if (s + t >= 1.0f) {
        s = 1.0f - s;
        t = 1.0f - t;
    }
}

} // namespace

float2 RandomUtil::getPointOnTriangle(const float2& a, const float2& e1, const float2& e2) {
    float s, t;
    drawTriangle(s, t);
    return a + e1 * s + e2 * t;
}

float3 RandomUtil::getPointOnTriangle(const float3& a, const float3& e1, const float3& e2) {
    float s, t;
    drawTriangle(s, t);
    return a + e1 * s + e2 * t;
}

void RandomUtil::getPointOnDisk(float r1, float r2, float& x, float& y) {
    const float u = draw();
    // u = 0 gives r2 and u = 1 gives r1. Squaring favours radii near r2: with r1 = 4, r2 = 2 and u
    // = 0.5 the radius is 2.5, not 3.
    const float radius = r2 + (r1 - r2) * (u * u);
    const float angle = TWO_PI * draw();
    x = radius * std::cos(angle);
    y = radius * std::sin(angle);
}

float2 RandomUtil::getPointOnDisk(const float2& centre, float r1, float r2) {
    float x, y;
    getPointOnDisk(r1, r2, x, y);
    return centre + float2(x, y);
}

float3 RandomUtil::getPointOnDisk(const float3& centre, const float3& normal, float r1, float r2) {
    const float3x3 basis = float3x3::generateOrthonormalBasisFromZ(normalize0(normal));
    float x, y;
    getPointOnDisk(r1, r2, x, y);
    return centre + basis.getColumn(0) * x + basis.getColumn(1) * y;
}

float3 RandomUtil::getPointInSphere(float r1, float r2) {
    // An even z and an even angle spread directions evenly over the sphere; ring is the radius of
    // the unit sphere's circle at height z.
    const float z = 2.0f * draw() - 1.0f;
    const float angle = TWO_PI * draw();
    const float u = draw();
    const float radius = r2 + (r1 - r2) * (u * u * u);
    const float ring = std::sqrt(1.0f - z * z);
    return {ring * std::cos(angle) * radius, ring * std::sin(angle) * radius, z * radius};
}

float3 RandomUtil::getPointInCylinder(const float3& a, const float3& b, float r1, float r2) {
    const float3 axis = b - a;
    const float3x3 basis = float3x3::generateOrthonormalBasisFromZ(normalize0(axis));
    float x, y;
    getPointOnDisk(r1, r2, x, y);
    // axis keeps its full length, so a height of 0 to 1 runs from a to b; only the basis needs the
    // unit vector.
    const float height = draw();
    return a + axis * height + basis.getColumn(0) * x + basis.getColumn(1) * y;
}

} // namespace math
