#pragma once

#include <cstddef>
#include <lang/Property.h>
#include <lang/PropertyHandlers.h>
#include <lang/PropertyType.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Gives the class it opens its own table of properties, filled from its base class `Base` when the
/// first object of the class is built. Put it first in the body of every class that registers
/// property members; what follows it is private until an access specifier says otherwise.
///
/// ```
/// class Sprite : public ecs::Component {
///     ZELMAR_PROPERTY_TABLE(ecs::Component)
/// public:
///     Sprite() {
///         registerProperty("Frame", m_frame, 0, lang::Property<int>::Handler(this, &Sprite::onFrame));
///     }
/// private:
///     lang::Property<int> m_frame;
/// };
/// ```
#define ZELMAR_PROPERTY_TABLE(Base)                                                                          \
public:                                                                                                      \
    const ::lang::PropertyObject::Table& getProperties() const override {                                    \
        return getPropertiesImpl();                                                                          \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    static ::lang::PropertyObject::Table& getPropertiesImpl() {                                              \
        static ::lang::PropertyObject::Table offsets(Base::getPropertiesImpl());                             \
        return offsets;                                                                                      \
    }                                                                                                        \
                                                                                                             \
private:

namespace lang {

/// The base of every object whose values can be reached by name at run time.
///
/// Each class that declares property members keeps one table per class, mapping a name to the
/// member's type-name text and position (ZELMAR_PROPERTY_TABLE); each object may also carry dynamic
/// properties of its own, which never move once created. Properties are found by name and checked by
/// type with getProperty, and switched on and off together with attach and detach, in ascending byte
/// order of their names: class properties first, then dynamic ones.
///
/// Errors throw lang::Exception with these messages:
/// "Property "{0}" already registered", "Property "{0}" type mismatch. Requested "{1}", actual "{2}"",
/// "Property "{0}" already have set function" and "Property "{0}" not found".
///
/// Main thread only.
class PropertyObject {
public:
    /// Where a property is: its type-name text and, in a class table, the byte offset of the member
    /// from the object's PropertyObject part, or in the dynamic table its position in the storage.
    struct Record {
        const char* typeName;
        std::ptrdiff_t offset;
    };

    /// Property records by name, in ascending unsigned byte order of the names.
    using Table = std::map<std::string, Record, std::less<>>;

    /// No dynamic properties, detached.
    PropertyObject() = default;

    /// The object's identity is its properties' addresses: it is never copied.
    PropertyObject(const PropertyObject&) = delete;
    PropertyObject& operator=(const PropertyObject&) = delete;

    /// Destroys the dynamic properties, in name order, through their types' handlers. Does not detach.
    virtual ~PropertyObject();

    /// The class table of the most-derived class that has one; inside a constructor or destructor, the
    /// table of the class whose constructor or destructor runs. Empty for this class.
    virtual const Table& getProperties() const;

    /// The object's own dynamic properties.
    virtual const Table& getDynamicProperties() const;

    /// Records `member`, a property member of this object, in the class table under `name`. A name
    /// already recorded for this member changes nothing.
    /// @throws lang::Exception "already registered" when the name is recorded for another member.
    template <class T>
    void registerProperty(std::string_view name, const Property<T>& member) {
        recordMember(name, member);
    }

    /// Records `member` like registerProperty(name, member), then gives it `handler` (setFunction) and
    /// the value `initial` (set). Every construction applies the handler and the value.
    /// @throws lang::Exception "already registered" when the name is recorded for another member;
    ///         the member is then left alone.
    template <class T>
    void registerProperty(std::string_view name, Property<T>& member, const std::common_type_t<T>& initial,
                          const typename Property<T>::Handler& handler) {
        recordMember(name, member);
        member.setFunction(handler);
        member.set(initial);
    }

    /// Creates a dynamic property holding `initial`, with no change handler; attaches it at once when
    /// this object is attached.
    /// @return the new property, which keeps its address until this object is destroyed.
    /// @throws lang::Exception "already registered" when a dynamic property has the name.
    template <class T>
    Property<T>& registerProperty(std::string_view name, const T& initial) {
        if (m_dynamicProperties.find(name) != m_dynamicProperties.end()) {
            throwAlreadyRegistered(name);
        }
        return addDynamicProperty<T>(name, initial, {});
    }

    /// Creates a dynamic property holding `initial` with the change handler `handler`, attached at
    /// once when this object is attached. With `allowExisting`, a dynamic property of that name and
    /// type that has no handler, or this one, gets `handler` instead and keeps its value (and, when
    /// attached, calls the handler at once).
    /// @return the new or existing property.
    /// @throws lang::Exception "already registered" when the name exists and `allowExisting` is false,
    ///         "type mismatch" when it exists with another type, "already have set function" when
    ///         it has another handler.
    template <class T>
    Property<T>& registerProperty(std::string_view name, const std::common_type_t<T>& initial,
                                  const FastDelegate<void(Property<T>&, const T&)>& handler,
                                  bool allowExisting) {
        const auto found = m_dynamicProperties.find(name);
        if (found == m_dynamicProperties.end()) {
            return addDynamicProperty<T>(name, initial, handler);
        }
        if (!allowExisting) {
            throwAlreadyRegistered(name);
        }
        checkType(name, PropertyType<T>::name(), found->second.typeName);
        Property<T>& property = *static_cast<Property<T>*>(dynamicAddress(found->second.offset));
        if (!property.getFunction().empty() && property.getFunction() != handler) {
            throwAlreadyHaveSetFunction(name);
        }
        property.setFunction(handler);
        return property;
    }

    /// The property named `name` in the class table or else in the dynamic table; a class property
    /// hides a dynamic one of the same name.
    /// @throws lang::Exception "type mismatch" when the property's type-name text is not T's, or
    ///         "not found" when neither table has the name.
    template <class T>
    Property<T>& getProperty(std::string_view name) const {
        const Table& table = getProperties();
        if (const auto found = table.find(name); found != table.end()) {
            checkType(name, PropertyType<T>::name(), found->second.typeName);
            return *reinterpret_cast<Property<T>*>(
                reinterpret_cast<char*>(const_cast<PropertyObject*>(this)) + found->second.offset);
        }
        const Table& dynamic = getDynamicProperties();
        if (const auto found = dynamic.find(name); found != dynamic.end()) {
            checkType(name, PropertyType<T>::name(), found->second.typeName);
            return *static_cast<Property<T>*>(dynamicAddress(found->second.offset));
        }
        throwNotFound(name);
    }

    /// Marks the object attached, then attaches the class properties and then the dynamic ones, each
    /// in name order (each runs its change handler and delivers CHANGED). Attaching again repeats it.
    void attach();

    /// Detaches the class properties and then the dynamic ones, each in name order and without any
    /// notification, then marks the object detached.
    void detach();

    /// True between attach() and detach().
    bool isAttached() const { return m_attached; }

    /// Attaches the properties of the class table, in name order.
    void attachProperties();

    /// Detaches the properties of the class table, in name order.
    void detachProperties();

    /// Attaches the dynamic properties, in name order.
    void attachDynamicProperties();

    /// Detaches the dynamic properties, in name order.
    void detachDynamicProperties();

protected:
    /// This class's table, which stays empty; ZELMAR_PROPERTY_TABLE copies it into derived tables.
    static Table& getPropertiesImpl();

private:
    // Frees one property's memory of the dynamic storage, without destroying what it holds.
    struct ReleaseBlock {
        std::align_val_t alignment;
        void operator()(void* memory) const noexcept { ::operator delete(memory, alignment); }
    };
    using Block = std::unique_ptr<void, ReleaseBlock>;

    // One of the handlers of a property type.
    using Walk = detail::PropertyHandlers::Function detail::PropertyHandlers::*;

    template <class T>
    void recordMember(std::string_view name, const Property<T>& member);

    template <class T>
    Property<T>& addDynamicProperty(std::string_view name, const T& initial,
                                    const typename Property<T>::Handler& handler);

    void* dynamicAddress(std::ptrdiff_t offset) const {
        return m_dynamicStorage[static_cast<std::size_t>(offset)].get();
    }

    // Calls the `handler` of each property of `table`, in name order; skips unregistered types.
    void walk(const Table& table, Walk handler);

    // Destroys every dynamic property through its type's handler; only the destructor may.
    void destroyDynamicProperties();

    static void checkType(std::string_view name, const char* requested, const char* actual);
    [[noreturn]] static void throwAlreadyRegistered(std::string_view name);
    [[noreturn]] static void throwAlreadyHaveSetFunction(std::string_view name);
    [[noreturn]] static void throwNotFound(std::string_view name);

    std::vector<Block> m_dynamicStorage;
    Table m_dynamicProperties;
    bool m_attached = false;
};

namespace detail {

/// Attaches the property of type T named `name` in `object`.
/// @throws lang::Exception when `name` is no property of type T.
template <class T>
void attachProperty(PropertyObject& object, const std::string& name) {
    object.getProperty<T>(name).attach();
}

/// Detaches the property of type T named `name` in `object`, calling nobody.
/// @throws lang::Exception when `name` is no property of type T.
template <class T>
void detachProperty(PropertyObject& object, const std::string& name) {
    object.getProperty<T>(name).detach();
}

/// Runs the destructor of the property of type T named `name` in `object`, without freeing its memory.
/// @throws lang::Exception when `name` is no property of type T.
template <class T>
void deleteProperty(PropertyObject& object, const std::string& name) {
    PropertyBase& property = object.getProperty<T>(name);
    property.~PropertyBase();
}

/// The handlers of properties of type T.
template <class T>
constexpr PropertyHandlers handlersOf() {
    return PropertyHandlers{&attachProperty<T>, &detachProperty<T>, &deleteProperty<T>};
}

/// Registers the handlers of T, unless its type-name text has some already, the first time a property
/// of type T enters a table: a walk can meet no type that missed its registration.
template <class T>
struct Registrar {
    static void registrar() {
        static const bool registered = [] {
            if (!findPropertyType(PropertyType<T>::name())) {
                registerPropertyType(PropertyType<T>::name(), handlersOf<T>());
            }
            return true;
        }();
        static_cast<void>(registered);
    }
};

} // namespace detail

template <class T>
void PropertyObject::recordMember(std::string_view name, const Property<T>& member) {
    detail::Registrar<T>::registrar();
    // Class tables are the classes' own static tables, handed out read-only.
    Table& table = const_cast<Table&>(getProperties());
    const std::ptrdiff_t offset =
        reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(this);
    if (const auto found = table.find(name); found != table.end()) {
        if (found->second.offset != offset) {
            throwAlreadyRegistered(name);
        }
        return;
    }
    table.emplace(std::string(name), Record{PropertyType<T>::name(), offset});
}

template <class T>
Property<T>& PropertyObject::addDynamicProperty(std::string_view name, const T& initial,
                                                const typename Property<T>::Handler& handler) {
    detail::Registrar<T>::registrar();
    m_dynamicStorage.reserve(m_dynamicStorage.size() + 1); // so that keeping the block cannot fail
    Block block(::operator new(sizeof(Property<T>), std::align_val_t(alignof(Property<T>))),
                ReleaseBlock{std::align_val_t(alignof(Property<T>))});
    auto* property = new (block.get()) Property<T>(initial);
    property->setFunction(handler);
    try {
        const auto position = static_cast<std::ptrdiff_t>(m_dynamicStorage.size());
        m_dynamicProperties.emplace(std::string(name), Record{PropertyType<T>::name(), position});
    } catch (...) {
        property->~Property();
        throw;
    }
    m_dynamicStorage.push_back(std::move(block));
    if (m_attached) {
        property->attach();
    }
    return *property;
}

} // namespace lang
