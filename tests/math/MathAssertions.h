/*
 * Helps GoogleTest compare and print the math value types. The PrintTo overloads must stay in
 * namespace math, because GoogleTest finds them through the namespace of the argument. The `near`
 * overloads all hand float arrays to floatsNear, whose result fits EXPECT_TRUE and names the first
 * element that is out of tolerance.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <math/Transform.h>
#include <math/float2x3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <ostream>

namespace math {

// Readable failure messages for the value types.

template <std::size_t N>
void printFloats(const float (&values)[N], std::ostream* os) {
    *os << "{";
    for (std::size_t i = 0; i < N; ++i) {
        *os << (i ? ", " : "") << values[i];
    }
    *os << "}";
}

inline void PrintTo(const float2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const float3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const float4& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
// The matrix overloads pass `m` as an array, not a pointer, because printFloats deduces the
// element count from its type.
inline void PrintTo(const float2x3& a, std::ostream* os) {
    printFloats(a.m, os);
}
inline void PrintTo(const float3x3& a, std::ostream* os) {
    printFloats(a.m, os);
}
inline void PrintTo(const float3x4& a, std::ostream* os) {
    printFloats(a.m, os);
}
inline void PrintTo(const float4x4& a, std::ostream* os) {
    printFloats(a.m, os);
}
inline void PrintTo(const Transform& t, std::ostream* os) {
    printFloats(t.matrix.m, os);
    *os << " mode " << t.mode;
}

} // namespace math

namespace math_test {

// N is deduced from both arrays, so comparing different sizes does not compile.
template <std::size_t N>
testing::AssertionResult floatsNear(const float (&a)[N], const float (&b)[N], float tolerance) {
    for (std::size_t i = 0; i < N; ++i) {
        // Written as a negated <= so that NaN fails: every ordered comparison with NaN is false,
        // and a plain > would let it through. Two equal infinities fail too, as their difference
        // is NaN.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return testing::AssertionFailure()
                   << "element " << i << " is " << a[i] << ", expected " << b[i] << " within " << tolerance;
        }
    }
    return testing::AssertionSuccess();
}

/// Every entry of the matrices a and b differs by at most `tolerance`.
template <typename Matrix>
testing::AssertionResult near(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
    // Works for any type with a float array member `m`.
    return floatsNear(a.m, b.m, tolerance);
}

// For float2 arguments this is preferred to the template above, because a non-template function
// wins when both match equally well.
inline testing::AssertionResult near(const math::float2& a, const math::float2& b, float tolerance = 1e-5f) {
    // The braced lists become temporary arrays that live until the call ends, which is enough
    // because a failure message stores the values as text.
    return floatsNear({a.x, a.y}, {b.x, b.y}, tolerance);
}

inline testing::AssertionResult near(const math::float3& a, const math::float3& b, float tolerance = 1e-5f) {
    return floatsNear({a.x, a.y, a.z}, {b.x, b.y, b.z}, tolerance);
}

inline testing::AssertionResult near(const math::float4& a, const math::float4& b, float tolerance = 1e-5f) {
    return floatsNear({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, tolerance);
}

} // namespace math_test
