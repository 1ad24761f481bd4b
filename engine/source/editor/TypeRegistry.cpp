/*
 * Stores type descriptions in a list that grows at the end, and derives a type's id from its place
 * there. The lookups first make sure that the library's own types are registered, so the first use
 * of any of them can trigger that registration.
 */
#include "Registration.h"

#include <deque>
#include <editor/TypeRegistry.h>

namespace editor {
namespace {

/// The entries; a deque, so that an entry stays where it is while later ones are appended.
std::deque<TypeInfo>& entries() {
    static std::deque<TypeInfo>* const registry = new std::deque<TypeInfo>;
    return *registry;
}

const lang::Identifier& unnamedType() {
    static const lang::Identifier name("<type>");
    return name;
}

} // namespace

namespace detail {

void ensureRegistered() {
    // Without this test, registration code that calls the functions below would start registration
    // again.
    if (!isRegistering())
        registerLibrary();
}

} // namespace detail

TypeID registerTypeID() {
    detail::ensureRegistered();
    std::deque<TypeInfo>& registry = entries();
    registry.emplace_back();
    // The index sits above the low eight bits: the fourth entry, index 3, gets id 768.
    return static_cast<TypeID>(registry.size() - 1) << 8;
}

// Does no range check of its own: ids of unknown origin go through isRegisteredType first.
TypeInfo& typeInfo(TypeID type) {
    detail::ensureRegistered();
    return entries()[typeIndex(type)];
}

bool isRegisteredType(TypeID type) {
    detail::ensureRegistered();
    return type != INVALID_TYPE_ID && typeIndex(type) < entries().size();
}

lang::Identifier typeName(TypeID type) {
    if (!isRegisteredType(type))
        return unnamedType();
    const lang::Identifier name = entries()[typeIndex(type)].name;
    return name == lang::Identifier() ? unnamedType() : name;
}

TypeID findType(const lang::Identifier& name) {
    detail::ensureRegistered();
    if (name == lang::Identifier())
        return INVALID_TYPE_ID; // the name of every entry without one
    const std::deque<TypeInfo>& registry = entries();
    for (std::size_t index = 0; index < registry.size(); ++index) {
        if (registry[index].name == name || registry[index].shortName == name)
            return static_cast<TypeID>(index) << 8;
    }
    return INVALID_TYPE_ID;
}

// Searches ancestors depth first and does not count the type itself. The parent links must not
// form a cycle, or the recursion would not end.
bool TypeInfo::hasParent(TypeID type) const {
    for (TypeID parent : parents) {
        if (sameType(parent, type) || typeInfo(parent).hasParent(type))
            return true;
    }
    return false;
}

} // namespace editor
