#pragma once

#include <cstdint>

namespace editor {

/// The handle of an entry of the editor's type registry (editor/TypeRegistry.h): the entry's index shifted
/// left by 8 bits. Two ids name the same type when their indexes are equal.
using TypeID = std::uint32_t;

/// The id that names no type.
constexpr TypeID INVALID_TYPE_ID = 0xFFFFFFFFu;

/// The registry index of `type`.
constexpr std::uint32_t typeIndex(TypeID type) {
    return type >> 8;
}

/// Whether `a` and `b` name the same registry entry.
constexpr bool sameType(TypeID a, TypeID b) {
    return typeIndex(a) == typeIndex(b);
}

} // namespace editor
