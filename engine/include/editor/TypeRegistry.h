#pragma once

#include <editor/TypeID.h>
#include <editor/TypeInfo.h>
#include <lang/Identifier.h>

/// The editor's process-wide type registry: one editor::TypeInfo per kind of value a table can hold.
///
/// The first use of the registry registers the editor's own types in their fixed order ("editor::Table",
/// "bool", "int", "float", "char", "std::string", "math::float2", the property types, "lang::Identifier",
/// "math::Transform", then the scene types), so their ids do not depend on which code asks first. A type
/// takes its id when first asked for, possibly as another's parent, and further types join on their first
/// editor::typeID. Entries are never removed and never move.
///
/// ```
/// editor::TypeID sprite = editor::findType(lang::Identifier("sprite"));
/// editor::typeName(sprite);                              // "ecs::Sprite"
/// editor::sameType(sprite, editor::typeID<ecs::Sprite>()); // true
/// ```
///
/// Main thread only, except that the first use may come from any thread.
namespace editor {

namespace detail {

/// Registers the editor's types unless this thread is registering them now.
void ensureRegistered();

} // namespace detail

/// Appends an unnamed entry with no operations and returns its id.
TypeID registerTypeID();

/// The entry of `type`, which must come from the registry.
TypeInfo& typeInfo(TypeID type);

/// Whether `type` names an entry of the registry.
bool isRegisteredType(TypeID type);

/// The name of `type`; "<type>" for an id that names no entry and for an entry not named yet.
lang::Identifier typeName(TypeID type);

/// The first entry, in registry order, whose name or short name is `name`; INVALID_TYPE_ID when none is.
TypeID findType(const lang::Identifier& name);

/// The id of T, registered (unnamed) on the first call.
template <class T>
TypeID typeID() {
    detail::ensureRegistered(); // before the id below, which registration may ask for itself
    static const TypeID id = registerTypeID();
    return id;
}

} // namespace editor
