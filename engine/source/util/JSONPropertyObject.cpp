/*
 * Restores an object's properties from JSON through a registry that maps type names to pairs of
 * conversion functions. The registry starts with the built-in types, and registerConversion adds
 * further ones. fromJSON first matches members of the source to recorded properties by name, then
 * handles "DynamicProperties", whose entries bring their own type name and data.
 */
#include <functional>
#include <gr/Rect.h>
#include <lang/Identifier.h>
#include <map>
#include <math/Domain.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float4x4.h>
#include <util/JSONPropertyObject.h>
#include <vector>

namespace util {
namespace {

using Registry = std::map<std::string, detail::Conversion, std::less<>>;

template <class T>
void add(Registry& registry) {
    // Setting a JSON value is the toJSON direction and getting one is fromJSON, the same order
    // registerConversion uses.
    registry[lang::PropertyType<T>::name()] = {&detail::setJSONValue<T>, &detail::getJSONValue<T>};
}

// The value types this library knows, so that dynamic properties of these types can be created from their
// type names before any class records a property of the type. Types of other libraries come through
// detail::Registrar.
Registry builtInConversions() {
    Registry registry;
    add<bool>(registry);
    add<int>(registry);
    add<unsigned int>(registry);
    add<float>(registry);
    add<std::string>(registry);
    add<JSON>(registry);
    add<lang::Identifier>(registry);
    add<std::vector<lang::Identifier>>(registry);
    add<std::map<std::string, math::float2>>(registry);
    add<math::float2>(registry);
    add<math::float4x4>(registry);
    add<math::Transform>(registry);
    add<math::Domain>(registry);
    add<gr::Rect>(registry);
    add<lang::optional<float>>(registry);
    add<lang::optional<std::string>>(registry);
    return registry;
}

Registry& registry() {
    // The map is built on the first call, so registrations made during static initialization find
    // it ready.
    static Registry conversions = builtInConversions();
    return conversions;
}

} // namespace

void detail::registerConversion(ToJSONFunction toJSON, FromJSONFunction fromJSON, const char* typeName) {
    // Registering a name again replaces its earlier conversion, built-in ones included.
    registry()[typeName] = {toJSON, fromJSON};
}

const detail::Conversion* detail::findConversion(std::string_view typeName) {
    const Registry& conversions = registry();
    const auto found = conversions.find(typeName);
    // Map nodes do not move, so the pointer stays valid when other types are registered later.
    return found == conversions.end() ? nullptr : &found->second;
}

void fromJSON(JSONPropertyObject& object, const JSON& source) {
    const JSON::Members& members = source.getObject();
    const lang::PropertyObject::Table& properties = object.getProperties();
    for (const auto& [name, value] : members) {
        const auto property = properties.find(name);
        if (property == properties.end()) {
            continue;
        }
        if (const detail::Conversion* conversion = detail::findConversion(property->second.typeName)) {
            // The null type name marks a recorded property; the dynamic pass below hands over the
            // entry's type name instead.
            conversion->fromJSON(value, object, name, nullptr);
        }
    }

    const auto dynamic = members.find("DynamicProperties");
    if (dynamic == members.end()) {
        return;
    }
    for (const auto& [name, entry] : dynamic->second.getObject()) {
        const std::string& typeName = entry.getString("type");
        // An entry whose type has no conversion is skipped, and the rest still load.
        if (const detail::Conversion* conversion = detail::findConversion(typeName)) {
            conversion->fromJSON(entry.get("data"), object, name, typeName.c_str());
        }
    }
}

} // namespace util
