#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

/// A layout that puts its child, at the child's own size, into one of nine places of its rectangle.
///
/// So far it declares the value type of its "mode" property; the component itself joins it in this class.
class Align {
public:
    /// Where the child goes. Any other value places it like BOTTOM_RIGHT. Property type "ecs::Align::Mode";
    /// in JSON the names below or the number.
    enum class Mode : std::int32_t {
        TOP_LEFT = 0,     ///< "top-left"
        TOP = 1,          ///< "top": centred horizontally
        TOP_RIGHT = 2,    ///< "top-right"
        LEFT = 3,         ///< "left": centred vertically
        MIDDLE = 4,       ///< "middle": centred both ways
        RIGHT = 5,        ///< "right"
        BOTTOM_LEFT = 6,  ///< "bottom-left"
        BOTTOM = 7,       ///< "bottom"
        BOTTOM_RIGHT = 8, ///< "bottom-right"
    };
};

} // namespace ecs

template <>
struct lang::PropertyType<ecs::Align::Mode> {
    static const char* name() { return "ecs::Align::Mode"; }
};

template <>
struct util::JSONAccessors<ecs::Align::Mode> {
    /// A Number gives its integer value, without a range check; a String one of the nine names. Any other
    /// String logs a warning under the tag "Align" and gives TOP_LEFT.
    /// @throws util::JSON::BadType for a value that is neither a Number nor a String.
    static void get(const util::JSON& source, ecs::Align::Mode& value);
    /// The name of the mode; the empty String for a value outside the nine.
    static void set(util::JSON& target, const ecs::Align::Mode& value);
};
