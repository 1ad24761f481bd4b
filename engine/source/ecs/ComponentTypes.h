#pragma once

#include <algorithm>
#include <ecs/Host.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <string>

namespace ecs::detail {

/// Registers the ecs library's component and system types in a fixed order: each type's creator under its
/// qualified name in the component factory (logging INFO "Loading Component: %s"), which also interns the
/// name. Only ecs::detail::registerLibrary calls it, once per process.
///
/// The order of the types is the order in which their names are first interned, which orders their type
/// identifiers and so the host's passes over its systems. It follows the layout of the library: the
/// components by name, then the handler component, then the systems by name.
void registerComponentTypes();

/// Registers the layout components after every other type, in this order: ecs::Layout, ecs::Align,
/// ecs::PaddingLayout, ecs::PivotLayout, ecs::StackLayout, ecs::Grid, ecs::CanvasLayout. Only
/// ecs::detail::registerLibrary calls it, once per process.
void registerLayoutTypes();

/// The component factory itself, without registration; for the registration and the host.
host::ComponentFactory& componentFactory();

/// A new T, for the component factory.
template <class T>
lang::Ptr<Component> createComponent() {
    return new T;
}

/// Registers the creator of T under its name in `factory` and interns the name, logging INFO "Loading
/// Component: %s" with the name. The log record's function field reads
/// "registerComponentType_impl" followed by the name without its colons.
template <class T>
void registerComponentType(host::ComponentFactory& factory) {
    const std::string name = T::TYPE.name();
    std::string function = "registerComponentType_impl" + name;
    function.erase(std::remove(function.begin(), function.end(), ':'), function.end());
    lang::log::log("", __FILE__, function.c_str(), __LINE__, lang::log::PRIORITY_INFO,
                   "Loading Component: %s", name.c_str());
    factory.registerCreator(name, &createComponent<T>);
    lang::Identifier::solveHandle(name);
}

} // namespace ecs::detail
