/*
 * Keeps a process-wide registry from type names to handler functions, and runs those handlers over
 * an object's property tables. A table record carries a type name; walk() looks it up and calls
 * the attach, detach or destroy handler with the object and the property's name. The registry
 * starts with the built-in types, and other types join through registerPropertyType().
 */
#include <gr/Rect.h>
#include <lang/Exception.h>
#include <lang/Identifier.h>
#include <lang/PropertyObject.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float4x4.h>

namespace lang {

namespace {

using Registry = std::map<std::string, detail::PropertyHandlers, std::less<>>;

template <class T>
void add(Registry& registry) {
    registry[PropertyType<T>::name()] = detail::handlersOf<T>();
}

// The value types that lang names, in the order of the type table. The value types of the libraries
// built on lang register on first use (detail::Registrar).
Registry builtInPropertyTypes() {
    Registry registry;
    add<bool>(registry);
    add<int>(registry);
    add<unsigned int>(registry);
    add<float>(registry);
    add<optional<float>>(registry);
    add<std::string>(registry);
    add<optional<std::string>>(registry);
    add<Identifier>(registry);
    add<std::vector<Identifier>>(registry);
    add<std::map<std::string, math::float2>>(registry);
    add<math::float2>(registry);
    add<math::float4x4>(registry);
    add<math::Transform>(registry);
    add<gr::Rect>(registry);
    return registry;
}

// A function's static rather than a global, so a registration made during static initialization
// finds the built-in types already there.
Registry& registry() {
    static Registry types = builtInPropertyTypes();
    return types;
}

} // namespace

void detail::registerPropertyType(const char* typeName, const PropertyHandlers& handlers) {
    // A name registered twice keeps the later handlers.
    registry()[typeName] = handlers;
}

// Null for an unknown name. The pointer stays valid, since a map's entries do not move and none is
// erased here, but a later registration of the same name changes what it points to.
const detail::PropertyHandlers* detail::findPropertyType(const char* typeName) {
    const Registry& types = registry();
    const auto found = types.find(std::string_view(typeName));
    return found == types.end() ? nullptr : &found->second;
}

PropertyObject::~PropertyObject() {
    // Only the dynamic properties are destroyed here; the table of getProperties() gets no destroy
    // call.
    destroyDynamicProperties();
}

const PropertyObject::Table& PropertyObject::getProperties() const {
    return getPropertiesImpl();
}

const PropertyObject::Table& PropertyObject::getDynamicProperties() const {
    return m_dynamicProperties;
}

PropertyObject::Table& PropertyObject::getPropertiesImpl() {
    static Table offsets;
    return offsets;
}

void PropertyObject::attach() {
    // Set before the handlers run, and cleared in detach() only after them, so the flag is true
    // during both walks.
    m_attached = true;
    attachProperties();
    attachDynamicProperties();
}

void PropertyObject::detach() {
    detachProperties();
    detachDynamicProperties();
    m_attached = false;
}

void PropertyObject::attachProperties() {
    walk(getProperties(), &detail::PropertyHandlers::attach);
}

void PropertyObject::detachProperties() {
    walk(getProperties(), &detail::PropertyHandlers::detach);
}

void PropertyObject::attachDynamicProperties() {
    walk(getDynamicProperties(), &detail::PropertyHandlers::attach);
}

void PropertyObject::detachDynamicProperties() {
    walk(getDynamicProperties(), &detail::PropertyHandlers::detach);
}

void PropertyObject::destroyDynamicProperties() {
    walk(getDynamicProperties(), &detail::PropertyHandlers::destroy);
}

// Calls the chosen handler for each record in the table's order. A record whose type name is not
// registered is passed over without an error.
void PropertyObject::walk(const Table& table, Walk handler) {
    for (const auto& [name, record] : table) {
        // A copy: a handler may register another triple over this one.
        if (const detail::PropertyHandlers* found = detail::findPropertyType(record.typeName)) {
            const detail::PropertyHandlers::Function function = found->*handler;
            function(*this, name);
        }
    }
}

void PropertyObject::checkType(std::string_view name, const char* requested, const char* actual) {
    // Compares the characters, not the pointers: equal type names may lie at different addresses.
    if (std::string_view(requested) != actual) {
        throw Exception(Format("Property \"{0}\" type mismatch. Requested \"{1}\", actual \"{2}\"",
                               std::string(name), requested, actual));
    }
}

void PropertyObject::throwAlreadyRegistered(std::string_view name) {
    throw Exception(Format("Property \"{0}\" already registered", std::string(name)));
}

void PropertyObject::throwAlreadyHaveSetFunction(std::string_view name) {
    throw Exception(Format("Property \"{0}\" already have set function", std::string(name)));
}

void PropertyObject::throwNotFound(std::string_view name) {
    throw Exception(Format("Property \"{0}\" not found", std::string(name)));
}

} // namespace lang
