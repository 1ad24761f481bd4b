#pragma once

#include <lang/optional.h>
#include <map>
#include <string>
#include <vector>

namespace lang {
class Identifier;
}
namespace math {
struct float2;
struct float4x4;
struct Transform;
} // namespace math
namespace gr {
struct Rect;
}

namespace lang {

/// The type-name text of a property value type: the one spelling under which property tables record
/// the type, lang::PropertyObject::getProperty checks it and the type's handlers and JSON conversion
/// are registered.
///
/// A library that gives properties a value type of its own names it beside the type:
///
/// ```
/// template <>
/// struct lang::PropertyType<ecs::Align::Mode> {
///     static const char* name() { return "ecs::Align::Mode"; }
/// };
/// ```
///
/// A type without a name cannot be a property value: using it fails to compile.
template <class T>
struct PropertyType;

/// An optional value type is named by its value's text followed by "?" ("float?").
template <class T>
struct PropertyType<optional<T>> {
    static const char* name() {
        static const std::string text = std::string(PropertyType<T>::name()) + "?";
        return text.c_str();
    }
};

template <>
struct PropertyType<bool> {
    static const char* name() { return "bool"; }
};

template <>
struct PropertyType<int> {
    static const char* name() { return "int"; }
};

template <>
struct PropertyType<unsigned int> {
    static const char* name() { return "unsigned int"; }
};

template <>
struct PropertyType<float> {
    static const char* name() { return "float"; }
};

template <>
struct PropertyType<std::string> {
    static const char* name() { return "std::string"; }
};

template <>
struct PropertyType<Identifier> {
    static const char* name() { return "lang::Identifier"; }
};

template <>
struct PropertyType<std::vector<Identifier>> {
    static const char* name() { return "std::vector<lang::Identifier>"; }
};

template <>
struct PropertyType<math::float2> {
    static const char* name() { return "math::float2"; }
};

template <>
struct PropertyType<std::map<std::string, math::float2>> {
    static const char* name() { return "std::map<std::string, math::float2>"; }
};

template <>
struct PropertyType<math::float4x4> {
    static const char* name() { return "math::float4x4"; }
};

template <>
struct PropertyType<math::Transform> {
    static const char* name() { return "math::Transform"; }
};

template <>
struct PropertyType<gr::Rect> {
    static const char* name() { return "gr::Rect"; }
};

} // namespace lang
