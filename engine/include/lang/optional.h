#pragma once

#include <optional>

namespace lang {

/// A value with a presence flag: absent after construction, present once a
/// value is assigned, absent again after reset(). Two absent optionals are
/// equal; two present ones are equal when their values are.
///
/// Properties of optional type have type-name texts ending in "?" ("float?").
template <class T>
using optional = std::optional<T>;

} // namespace lang
