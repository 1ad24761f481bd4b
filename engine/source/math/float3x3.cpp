#include <algorithm>
#include <cmath>
#include <math/float3x3.h>

namespace math {

float3x3 float3x3::generateOrthonormalBasisFromZ(const float3& z) {
    return generateOrthonormalBasisFromZ(z, float3(0, 1, 0));
}

float3x3 float3x3::generateOrthonormalBasisFromZ(const float3& z, const float3& hint) {
    // A candidate nearly parallel to z gives a cross product too short to normalise
    // reliably; the next one is then tried.
    const float3 candidates[] = {hint, float3(1, 0, 0), float3(0, 0, 1), float3(0, 1, 0)};
    for (const float3& candidate : candidates) {
        const float3 c = cross(candidate, z);
        const float lengthSquared = dot(c, c);
        if (lengthSquared >= 1e-10f) {
            const float3 x = c / std::sqrt(lengthSquared);
            return float3x3(x, cross(z, x), z);
        }
    }
    return float3x3(float3(), float3(), z);
}

bool operator==(const float3x3& a, const float3x3& b) {
    return std::equal(a.m, a.m + 9, b.m);
}

} // namespace math
