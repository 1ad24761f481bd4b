#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

/// The size of a layout along one axis ("width" and "height" of ecs::Layout): automatic, a number of design
/// units, or a percentage of the space offered.
///
/// | mode       | JSON                                   |
/// |------------|----------------------------------------|
/// | AUTO       | "auto"                                 |
/// | NUMBER     | the value as a Number                  |
/// | PERCENTAGE | an integer directly followed by "%": "50%" |
///
/// The value is a double so that every percentage the text can hold (a 32-bit integer) stays exact; a NUMBER
/// read from JSON has the precision of a float.
struct BoxDimension {
    enum class Mode : std::int32_t {
        AUTO = 0,       ///< no fixed size; the value is 0
        NUMBER = 1,     ///< a fixed size of `value` design units
        PERCENTAGE = 2, ///< `value` per cent of the space offered
    };

    double value = 0.0;
    Mode mode = Mode::AUTO;

    /// Automatic.
    constexpr BoxDimension() = default;
    constexpr BoxDimension(double dimensionValue, Mode dimensionMode)
        : value(dimensionValue), mode(dimensionMode) {}
};

/// Equal values and equal modes.
constexpr bool operator==(const BoxDimension& a, const BoxDimension& b) {
    return a.value == b.value && a.mode == b.mode;
}
constexpr bool operator!=(const BoxDimension& a, const BoxDimension& b) {
    return !(a == b);
}

} // namespace ecs

template <>
struct lang::PropertyType<ecs::BoxDimension> {
    static const char* name() { return "ecs::BoxDimension"; }
};

template <>
struct util::JSONAccessors<ecs::BoxDimension> {
    /// "auto"; a Number (NUMBER, read as a float); a String of a 32-bit integer followed by "%" (PERCENTAGE;
    /// what follows the "%" is not looked at). Any other String logs a warning under the tag "Layout" and
    /// gives AUTO.
    /// @throws util::JSON::BadType for a value that is neither a String nor a Number;
    ///         util::JSON::OutOfRange for a Number beyond the float range.
    static void get(const util::JSON& source, ecs::BoxDimension& value);
    /// "auto" for AUTO (and for a mode outside the three), the Number for NUMBER, the value printed with
    /// "%.0f%%" for PERCENTAGE.
    static void set(util::JSON& target, const ecs::BoxDimension& value);
};
