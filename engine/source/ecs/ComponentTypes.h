#pragma once

#include <ecs/Host.h>

namespace ecs::detail {

/// Registers the ecs library's component and system types in a fixed order: each type's creator under its
/// qualified name in the component factory (logging INFO "Loading Component: %s"), which also interns the
/// name. Only ecs::detail::registerLibrary calls it, once per process.
///
/// The order of the types is the order in which their names are first interned, which orders their type
/// identifiers and so the host's passes over its systems. It follows the layout of the library: the
/// components by name, then the handler component, then the systems by name.
void registerComponentTypes();

/// The component factory itself, without registration; for the registration and the host.
host::ComponentFactory& componentFactory();

} // namespace ecs::detail
