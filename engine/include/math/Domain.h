#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <math/float2.h>
#include <math/float3.h>
#include <string>

namespace math {

/// A set of values to draw random samples from: a constant, a range, a point, or a line, box, sphere,
/// cylinder, disk, rectangle or triangle in 3D or 2D.
///
/// A domain is a value of nine float parameters and a type; each setter stores the type and the parameters
/// that type uses and leaves the others as they were. Samples come from math::RandomUtil, so every run of
/// the program draws the same sequence.
///
/// ```
/// math::Domain speed;
/// speed.setRange(2.0f, 5.0f);
/// float v = speed.getRandomFloat();                  // in [2, 5)
///
/// math::Domain spawn;
/// spawn.setCircle2D(math::float2(0, 0), 10.0f, 8.0f);
/// math::float2 p = spawn.getRandomFloat2();          // 8 to 10 units from the origin
/// ```
///
/// Particle effects read domains from scene data in the JSON form {"type": 2, "data": [2, 5]} (the type as a
/// number, then the parameters the type uses); see util::JSONAccessors. Main thread only, like the generator.
class Domain {
public:
    /// The shape of a domain. A domain may hold any other value, read from outside: it then has no
    /// parameters and samples as the zero vector.
    enum DomainType : std::int32_t {
        NONE = 0,          ///< no parameters
        CONSTANT = 1,      ///< v
        RANGE = 2,         ///< a, b
        POINT = 3,         ///< p (3)
        SPHERE = 4,        ///< centre (3), r1, r2
        LINE = 5,          ///< a (3), b (3)
        BOX = 6,           ///< a (3), b (3): opposite corners
        CYLINDER = 7,      ///< a (3), b (3): the axis end points, r1, r2
        DISK = 8,          ///< centre (3), normal (3), r1, r2
        RECTANGLE = 9,     ///< corner (3), e1 (3), e2 (3): edge vectors
        TRIANGLE = 10,     ///< a (3), b - a (3), c - a (3)
        POINT_2D = 11,     ///< p (2)
        CIRCLE_2D = 12,    ///< centre (2), r1, r2
        LINE_2D = 13,      ///< a (2), b (2)
        BOX_2D = 14,       ///< a (2), b (2)
        RECTANGLE_2D = 15, ///< corner (2), e1 (2), e2 (2)
        TRIANGLE_2D = 16,  ///< a (2), b - a (2), c - a (2)
        /// The number of types, and what toDomainType answers for a name that names none.
        INVALID_TYPE = 17,
    };

    /// The number of float parameters a domain holds.
    static constexpr int MAX_PARAMETERS = 9;

    /// Type NONE, all parameters 0.
    constexpr Domain() = default;

    /// A CONSTANT domain of the value v.
    static Domain constant(float v) {
        Domain domain;
        domain.setConstant(v);
        return domain;
    }

    /// @name Setters
    /// Each sets the type and the parameters it uses (see DomainType); the other parameters keep their
    /// values. A radius pair (r1, r2) gives samples between r1 and r2, gathered towards r2.
    /// @{
    void setConstant(float v);
    void setRange(float a, float b);
    void setPoint(const float3& p);
    void setSphere(const float3& centre, float r1, float r2);
    void setLine(const float3& a, const float3& b);
    void setBox(const float3& a, const float3& b);
    void setCylinder(const float3& a, const float3& b, float r1, float r2);
    void setDisk(const float3& centre, const float3& normal, float r1, float r2);
    /// The parallelogram corner + s e1 + t e2, s and t in [0, 1).
    void setRectangle(const float3& corner, const float3& e1, const float3& e2);
    /// The triangle with corners a, b and c; stores a and the edge vectors b - a and c - a.
    void setTriangle(const float3& a, const float3& b, const float3& c);
    void setPoint2D(const float2& p);
    void setCircle2D(const float2& centre, float r1, float r2);
    void setLine2D(const float2& a, const float2& b);
    void setBox2D(const float2& a, const float2& b);
    void setRectangle2D(const float2& corner, const float2& e1, const float2& e2);
    void setTriangle2D(const float2& a, const float2& b, const float2& c);
    /// @}

    /// The type; any 32-bit value, see DomainType.
    DomainType getType() const { return m_type; }
    /// Stores `type` as it is, without a range check; the parameters stay.
    void setType(DomainType type) { m_type = type; }

    /// Parameter `index`, 0 to MAX_PARAMETERS - 1.
    float getParameter(int index) const { return m_parameters[index]; }
    /// Sets parameter `index`, 0 to MAX_PARAMETERS - 1.
    void setParameter(int index, float value) { m_parameters[index] = value; }

    /// The number of parameters `type` uses; 0 for NONE and for values above 16.
    static int getParameterCount(DomainType type);

    /// The type named `name` exactly (case matters): "NONE", "CONSTANT", ... "TRIANGLE_2D" (see
    /// DOMAIN_NAMES); INVALID_TYPE when no type has that name.
    static DomainType toDomainType(const std::string& name);

    /// A random point of the domain in 3D. One-dimensional types give (value, 0, 0) and 2D types z = 0;
    /// NONE and unknown types give (0, 0, 0).
    float3 getRandomFloat3() const;

    /// A random point of the domain in 2D: the 2D samplers of the 2D types and the x and y of the 3D
    /// sample for the others. RECTANGLE_2D samples the border of its rectangle, each edge with
    /// probability one quarter.
    float2 getRandomFloat2() const;

    /// The x of getRandomFloat2(): a value of a CONSTANT or RANGE domain.
    float getRandomFloat() const;

private:
    /// Parameters `first` and `first + 1` as a 2D point.
    float2 point2(int first) const { return {m_parameters[first], m_parameters[first + 1]}; }
    /// Parameters `first` to `first + 2` as a 3D point.
    float3 point3(int first) const {
        return {m_parameters[first], m_parameters[first + 1], m_parameters[first + 2]};
    }
    void setPoint2(int first, const float2& p);
    void setPoint3(int first, const float3& p);

    float m_parameters[MAX_PARAMETERS] = {};
    DomainType m_type = NONE;
};

/// Equal types and equal values (float comparison) of the parameters that type uses; the others take no part.
bool operator==(const Domain& a, const Domain& b);
inline bool operator!=(const Domain& a, const Domain& b) {
    return !(a == b);
}

/// The names of the domain types, in type order: DOMAIN_NAMES[Domain::BOX_2D] is "BOX_2D".
inline constexpr const char* DOMAIN_NAMES[Domain::INVALID_TYPE] = {
    "NONE",      "CONSTANT", "RANGE",  "POINT",        "SPHERE",     "LINE",
    "BOX",       "CYLINDER", "DISK",   "RECTANGLE",    "TRIANGLE",   "POINT_2D",
    "CIRCLE_2D", "LINE_2D",  "BOX_2D", "RECTANGLE_2D", "TRIANGLE_2D"};

} // namespace math

/// Domains are property values under the name "math::Domain".
template <>
struct lang::PropertyType<math::Domain> {
    static const char* name() { return "math::Domain"; }
};
