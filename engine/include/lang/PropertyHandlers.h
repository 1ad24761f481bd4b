#pragma once

#include <string>

namespace lang {

class PropertyObject;

namespace detail {

/// What a lang::PropertyObject does with a property of one value type when it attaches, detaches or
/// is destroyed, without knowing the type. Each function finds the property by name in the object.
struct PropertyHandlers {
    /// One of the three, given the object and the property's name.
    using Function = void (*)(PropertyObject& object, const std::string& name);

    /// Attaches the property: it calls its change handler and delivers CHANGED.
    Function attach;
    /// Detaches the property, calling nobody.
    Function detach;
    /// Destroys a dynamic property in place, without freeing its memory.
    Function destroy;
};

/// Registers `handlers` for the value type named `typeName`, replacing any registered before.
///
/// The registry is made on first use, which first registers the value types lang itself names (see
/// lang/PropertyType.h); the other types register on their first use by lang::PropertyObject.
/// Main thread only.
void registerPropertyType(const char* typeName, const PropertyHandlers& handlers);

/// The handlers registered for `typeName`, or null when the type has none.
const PropertyHandlers* findPropertyType(const char* typeName);

} // namespace detail
} // namespace lang
