#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <lang/optional.h>
#include <map>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace lang {
class Identifier;
}
namespace math {
struct float2;
struct float4x4;
struct Transform;
class Domain;
} // namespace math
namespace gr {
struct Rect;
}

namespace util {

/// The JSON form of a value type T: how util::get reads a T from a util::JSON value and how util::set writes
/// one into it. Scene data and the "DynamicProperties" of components are written in these forms.
///
/// A value type becomes convertible by specialising this template beside the type, with two static
/// functions:
///
/// ```
/// template <>
/// struct util::JSONAccessors<ecs::BoxDimension> {
///     static void get(const util::JSON& source, ecs::BoxDimension& value);
///     static void set(util::JSON& target, const ecs::BoxDimension& value);
/// };
/// ```
///
/// Reading uses the typed reads of util::JSON, which never convert between JSON types: a value of the wrong
/// type throws util::JSON::BadType, a missing member KeyNotFound, a short array IndexOutOfBounds (for the
/// first missing index). A failed read may leave `value` partly written, so callers read into a temporary.
/// Writing assigns into the target through its modifiable operator[], creating elements and members as
/// needed; what a form does not name in the target stays.
///
/// The forms of the value types this library knows:
///
/// | type                                 | JSON form                                                    |
/// |--------------------------------------|--------------------------------------------------------------|
/// | bool, std::string                    | Bool, String                                                 |
/// | int, unsigned int                    | Number (its integer form, low 32 bits)                       |
/// | float                                | Number (its real form)                                       |
/// | util::JSON                           | any value, copied whole                                      |
/// | lang::Identifier                     | String: the text; the empty identifier writes "<>"           |
/// | std::vector<lang::Identifier>        | Array of Strings                                             |
/// | std::map<std::string, math::float2>  | Object of [x, y] members                                     |
/// | math::float2                         | [x, y]                                                       |
/// | math::float4x4                       | Array of the 16 entries, row by row                          |
/// | math::Transform                      | Object: see JSONAccessors<math::Transform>                   |
/// | math::Domain                         | {"type": Number, "data": [the parameters the type uses]}     |
/// | gr::Rect                             | [left, top, right, bottom]                                   |
/// | lang::optional<T>                    | Null when absent, else the form of T                         |
template <class T>
struct JSONAccessors;

/// Reads `source` into `value` in the JSON form of T (see JSONAccessors).
template <class T>
void get(const JSON& source, T& value) {
    JSONAccessors<T>::get(source, value);
}

/// Writes `value` into `target` in the JSON form of T (see JSONAccessors).
template <class T>
void set(JSON& target, const T& value) {
    JSONAccessors<T>::set(target, value);
}

/// An optional value: Null when absent, otherwise the form of T.
template <class T>
struct JSONAccessors<lang::optional<T>> {
    /// Null makes the value absent; anything else makes it present (an empty T if it was absent) and reads
    /// it as T.
    static void get(const JSON& source, lang::optional<T>& value) {
        if (source.isNull()) {
            value.reset();
            return;
        }
        if (!value) {
            value.emplace();
        }
        JSONAccessors<T>::get(source, *value);
    }

    /// Absent writes Null; present writes the value as T.
    static void set(JSON& target, const lang::optional<T>& value) {
        if (value) {
            JSONAccessors<T>::set(target, *value);
        } else {
            target = JSON();
        }
    }
};

/// The form of an enumeration stored as its number: a Number, read from its integer form without a range
/// check. Enumerations take it by deriving their JSONAccessors from it:
///
/// ```
/// template <>
/// struct util::JSONAccessors<ecs::Camera::ProjectionType>
///     : util::JSONNumberAccessors<ecs::Camera::ProjectionType> {};
/// ```
template <class Enum>
struct JSONNumberAccessors {
    static void get(const JSON& source, Enum& value) { value = static_cast<Enum>(source.getInt()); }
    static void set(JSON& target, const Enum& value) { target = static_cast<std::int32_t>(value); }
};

template <>
struct JSONAccessors<bool> {
    static void get(const JSON& source, bool& value);
    static void set(JSON& target, const bool& value);
};

template <>
struct JSONAccessors<int> {
    /// The low 32 bits of the integer form.
    static void get(const JSON& source, int& value);
    static void set(JSON& target, const int& value);
};

template <>
struct JSONAccessors<unsigned int> {
    /// The low 32 bits of the integer form, as unsigned.
    static void get(const JSON& source, unsigned int& value);
    /// A Number whose integer form is the value without sign extension.
    static void set(JSON& target, const unsigned int& value);
};

template <>
struct JSONAccessors<float> {
    /// The real form, narrowed.
    static void get(const JSON& source, float& value);
    static void set(JSON& target, const float& value);
};

template <>
struct JSONAccessors<std::string> {
    static void get(const JSON& source, std::string& value);
    static void set(JSON& target, const std::string& value);
};

template <>
struct JSONAccessors<JSON> {
    static void get(const JSON& source, JSON& value);
    static void set(JSON& target, const JSON& value);
};

template <>
struct JSONAccessors<lang::Identifier> {
    /// A String, interned.
    static void get(const JSON& source, lang::Identifier& value);
    /// The identifier's text; "<>" for the empty identifier.
    static void set(JSON& target, const lang::Identifier& value);
};

template <>
struct JSONAccessors<std::vector<lang::Identifier>> {
    /// An Array of Strings, one identifier per element in order; the list is emptied first.
    static void get(const JSON& source, std::vector<lang::Identifier>& value);
    /// Element i of the target becomes the text of entry i. A Null target becomes an Array first, so that
    /// an empty list reads back as an empty list.
    static void set(JSON& target, const std::vector<lang::Identifier>& value);
};

template <>
struct JSONAccessors<std::map<std::string, math::float2>> {
    /// An Object whose every member is a math::float2; the map is emptied first.
    static void get(const JSON& source, std::map<std::string, math::float2>& value);
    /// The target's member of each key becomes [x, y]. A Null target becomes an Object first, so that an
    /// empty map reads back as an empty map.
    static void set(JSON& target, const std::map<std::string, math::float2>& value);
};

template <>
struct JSONAccessors<math::float2> {
    /// Elements 0 and 1 of an Array (more are ignored).
    static void get(const JSON& source, math::float2& value);
    static void set(JSON& target, const math::float2& value);
};

template <>
struct JSONAccessors<math::float4x4> {
    /// Elements 0 to 15 of an Array, row by row (more are ignored).
    static void get(const JSON& source, math::float4x4& value);
    static void set(JSON& target, const math::float4x4& value);
};

/// A transform reads from an Object whose members are all optional:
///
/// | member        | form                             | meaning                                            |
/// |---------------|----------------------------------|----------------------------------------------------|
/// | "tm"          | 12 Numbers                       | the whole 3x4 matrix, row by row; makes it 3D      |
/// | "translation" | exactly 3 or 2 Numbers           | the translation (only x and y reach the result)    |
/// | "scale"       | exactly 3 or 2 Numbers           | the diagonal scale (only sx and sy reach it)       |
/// | "rotation"    | 9 Numbers, or a Number           | the 3x3 rotation (its 2D part), or an angle about z |
/// | "mode"        | Number                           | the 2D/3D flag of the result (0 2D, 1 3D)          |
///
/// A point is moved by "tm" first, then translated, rotated and scaled. Members of another JSON type or
/// length are ignored, and a source that is not an Object reads as the identity in 2D; a "tm" under 12
/// elements or an Array "rotation" under 9 throws IndexOutOfBounds. Writing sets "tm" and "mode", which
/// read back as the same transform.
template <>
struct JSONAccessors<math::Transform> {
    static void get(const JSON& source, math::Transform& value);
    static void set(JSON& target, const math::Transform& value);
};

/// A domain reads from {"type": Number, "data": Array of Numbers}: the type is stored as it is, and element
/// k of "data" becomes parameter k; parameters past the array's length keep their values, and elements past
/// the ninth are ignored. Writing sets "type" and makes "data" the parameters the type uses.
template <>
struct JSONAccessors<math::Domain> {
    static void get(const JSON& source, math::Domain& value);
    static void set(JSON& target, const math::Domain& value);
};

template <>
struct JSONAccessors<gr::Rect> {
    /// Elements 0 to 3 of an Array: left, top, right, bottom (more are ignored).
    static void get(const JSON& source, gr::Rect& value);
    static void set(JSON& target, const gr::Rect& value);
};

} // namespace util

/// JSON values are property values under the name "util::JSON".
template <>
struct lang::PropertyType<util::JSON> {
    static const char* name() { return "util::JSON"; }
};
