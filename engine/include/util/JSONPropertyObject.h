#pragma once

#include <lang/PropertyObject.h>
#include <lang/PropertyType.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <util/JSON.h>
#include <util/JSONAccessors.h>
#include <utility>

namespace util {

/// A property object whose named properties are filled from the members of a JSON object: the base of every
/// scene component, whose "data" in scene files fills it through util::fromJSON.
///
/// It behaves exactly as lang::PropertyObject; its registerProperty overloads in addition register the
/// conversion of the value type when it has a JSON form (see util::JSONAccessors), so that every property a
/// class records can be filled. Properties of a type without a JSON form are recorded but never filled.
///
/// ```
/// class Mover : public util::JSONPropertyObject {
///     ZELMAR_PROPERTY_TABLE(util::JSONPropertyObject)
/// public:
///     Mover() { registerProperty("speed", m_speed); }
///     lang::Property<float> m_speed;
/// };
///
/// // {"speed": 2.5, "DynamicProperties": {"turn": {"type": "float", "data": 1}}}
/// Mover mover;
/// util::fromJSON(mover, json);   // sets "speed", creates the float property "turn"
/// ```
///
/// Main thread only.
class JSONPropertyObject : public lang::PropertyObject {
public:
    JSONPropertyObject() = default;
    ~JSONPropertyObject() override = default;

    /// lang::PropertyObject::registerProperty for a property member, after registering the conversion of T.
    template <class T, class... Rest>
    decltype(auto) registerProperty(std::string_view name, lang::Property<T>& member, Rest&&... rest);

    /// lang::PropertyObject::registerProperty for a property member, after registering the conversion of T.
    template <class T>
    void registerProperty(std::string_view name, const lang::Property<T>& member);

    /// lang::PropertyObject::registerProperty for a dynamic property, after registering the conversion of T.
    template <class T, class... Rest>
    lang::Property<T>& registerProperty(std::string_view name, const T& initial, Rest&&... rest);

private:
    template <class T>
    static void registerConversionOf();
};

/// Fills `object` from the members of `source`, an Object, in the byte order of their names:
/// - a member named like a property of the object's class table is read in the property's JSON form and
///   set on the property (an attached property notifies as usual); members naming no such property, or a
///   property whose type has no conversion, are skipped;
/// - the member "DynamicProperties", if present, is an Object of entries {"type": type-name text, "data":
///   value}; each creates a dynamic property of that name, type and value. Entries of an unregistered type
///   are skipped, "data" unread.
///
/// Properties the source does not name keep their values.
/// @throws util::JSON::JSONException when the source, a member or an entry has the wrong form; the members
///         applied before it stay applied (a property is set only after its value was read whole).
/// @throws lang::Exception "Property "{0}" already registered" for a dynamic property the object has.
void fromJSON(JSONPropertyObject& object, const JSON& source);

namespace detail {

/// Writes the property `name` of `object` into `target` in its JSON form.
using ToJSONFunction = void (*)(JSON& target, const JSONPropertyObject& object, const std::string& name);

/// Reads `source` and sets the property `name` of `object` when `typeName` is null, or creates a dynamic
/// property of that name and type when it is not.
using FromJSONFunction = void (*)(const JSON& source, JSONPropertyObject& object, const std::string& name,
                                  const char* typeName);

/// The two conversions of one property value type.
struct Conversion {
    ToJSONFunction toJSON;
    FromJSONFunction fromJSON;
};

/// Stores the conversions of the value type named `typeName`, replacing those registered before under the
/// name. The registry is made on first use and then holds the types this library knows; other libraries add
/// theirs through Registrar. Main thread only.
void registerConversion(ToJSONFunction toJSON, FromJSONFunction fromJSON, const char* typeName);

/// The conversions registered under `typeName`, or null.
const Conversion* findConversion(std::string_view typeName);

/// The to-JSON conversion of T: the current value of the property `name` of type T, written with
/// util::set.
template <class T>
void setJSONValue(JSON& target, const JSONPropertyObject& object, const std::string& name) {
    util::set(target, object.getProperty<T>(name).get());
}

/// The from-JSON conversion of T: reads `source` into a default T (the type's starting value) with
/// util::get, then sets the property `name`, or creates it as a dynamic property when `typeName` is not
/// null. A failed read changes nothing.
template <class T>
void getJSONValue(const JSON& source, JSONPropertyObject& object, const std::string& name,
                  const char* typeName) {
    T value{};
    util::get(source, value);
    if (typeName) {
        object.registerProperty<T>(name, value);
    } else {
        object.getProperty<T>(name).set(value);
    }
}

/// Whether T has a JSON form: a specialisation of util::JSONAccessors.
template <class T, class = void>
struct HasJSONForm : std::false_type {};
template <class T>
struct HasJSONForm<T, std::void_t<decltype(sizeof(JSONAccessors<T>))>> : std::true_type {};

/// Registers the conversions of T under its type-name text, once per process however often it runs.
template <class T>
struct Registrar {
    static void registrar() {
        static const bool registered = [] {
            registerConversion(&setJSONValue<T>, &getJSONValue<T>, lang::PropertyType<T>::name());
            return true;
        }();
        static_cast<void>(registered);
    }
};

} // namespace detail

template <class T>
void JSONPropertyObject::registerConversionOf() {
    if constexpr (detail::HasJSONForm<T>::value) {
        detail::Registrar<T>::registrar();
    }
}

template <class T, class... Rest>
decltype(auto) JSONPropertyObject::registerProperty(std::string_view name, lang::Property<T>& member,
                                                    Rest&&... rest) {
    registerConversionOf<T>();
    return lang::PropertyObject::registerProperty(name, member, std::forward<Rest>(rest)...);
}

template <class T>
void JSONPropertyObject::registerProperty(std::string_view name, const lang::Property<T>& member) {
    registerConversionOf<T>();
    lang::PropertyObject::registerProperty(name, member);
}

template <class T, class... Rest>
lang::Property<T>& JSONPropertyObject::registerProperty(std::string_view name, const T& initial,
                                                        Rest&&... rest) {
    registerConversionOf<T>();
    return lang::PropertyObject::registerProperty<T>(name, initial, std::forward<Rest>(rest)...);
}

} // namespace util
