/*
 * Connects component properties with editor tables in both directions. onComponentInstantiate
 * walks a component's properties, and bindProperty gives each supported one a child table that
 * refers to the bare property. onPropertyInstantiate replaces such a reference with a
 * PropertyInstance that the table adopts. From then on the instance's listener reports property
 * changes as table changes, while onPropertySet writes values given to the table into the
 * property. Instances are recorded in PropertyInstanceMemoryTest from construction to destruction.
 */
#include <editor/PropertyInstance.h>

#include "Printers.h"

#include <ecs/Component.h>
#include <editor/Manager.h>
#include <editor/PropertyInstanceMemoryTest.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <lang/Format.h>
#include <lang/Identifier.h>
#include <lang/Log.h>
#include <lang/PropertyObject.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <type_traits>

namespace hack {
namespace {

bool isTypeOrChild(editor::TypeID type, editor::TypeID wanted) {
    return editor::sameType(type, wanted) || editor::typeInfo(type).hasParent(wanted);
}

/// The text of a property value as the print operation of its property type writes it.
template <class T>
std::string printedValue(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>) {
        return lang::Format("{0}", static_cast<double>(value)).format();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return lang::Format("{0}", value).format();
    } else if constexpr (std::is_same_v<T, lang::Identifier>) {
        return lang::Format("{0}", value.text()).format();
    } else if constexpr (std::is_same_v<T, math::float2>) {
        return lang::Format("( {0}, {1} )", static_cast<double>(value.x), static_cast<double>(value.y))
            .format();
    } else {
        // A type without a branch of its own stops the build here instead of being printed as a
        // transform.
        static_assert(std::is_same_v<T, math::Transform>);
        std::string text;
        appendTransform(value, text);
        return text;
    }
}

/// Mirrors the property `name` of `component` as a child table of `table`, announced on its own.
template <class T>
void bindProperty(editor::Table& table, ecs::Component& component, const std::string& name) {
    editor::Path path;
    unsigned long position = 0;
    if (!path.extract(name, position) || path.empty())
        return; // a name that is no table path cannot be mirrored
    lang::Property<T>& property = component.getProperty<T>(name);
    editor::Table* child = table.createTable(path);
    // The attach event is staged before the table refers to the property and flushed afterwards,
    // so each property's table is announced before the next one is made.
    editor::Table::stageEvent(editor::Table::TABLE_ATTACH, child->id());
    child->reference(&property);
    editor::Table::flushTableEvents();
}

} // namespace

// Attaches to a property owned elsewhere, so m_owned stays empty and the property must outlive the
// link. The members are set before listen(), because onChange runs inside that call and reads
// m_table.
template <class T>
PropertyInstance<T>::PropertyInstance(editor::Table& table, lang::Property<T>* property)
    : m_table(&table), m_property(property) {
    // listen() announces an attached property's current value at once: the table's first change.
    m_link = m_property->listen(typename lang::Property<T>::Handler(this, &PropertyInstance::onChange));
    track();
}

// Makes a value that stands on its own: the instance owns a default property and listens to
// nothing. m_property points into m_owned, so later code reaches the property the same way in both
// forms.
template <class T>
PropertyInstance<T>::PropertyInstance()
    : m_owned(std::make_unique<lang::Property<T>>()) {
    m_property = m_owned.get();
    track();
}

// Takes the instance off the record first; an address that is not there is logged, and destruction
// goes on. The link is dropped in the body, while the other members are still alive, instead of
// being left to the order of their destruction.
template <class T>
PropertyInstance<T>::~PropertyInstance() {
    if (!PropertyInstanceMemoryTest::instance().remove(this)) {
        lang::log::log("PropertyStub memory test", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Stray free %p", static_cast<const void*>(this));
    }
    m_link.reset();
}

// Records this address with the table's path, or with an empty path when there is no table. An
// address already on record is logged, not treated as fatal.
template <class T>
void PropertyInstance<T>::track() {
    const std::string path = m_table != nullptr ? m_table->path().toString() : std::string();
    if (!PropertyInstanceMemoryTest::instance().add(this, path)) {
        lang::log::log("PropertyStub memory test", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Duplicate allocation %p", static_cast<const void*>(this));
    }
}

// Passes on just the table's id; whoever handles the notification has to read the new value from
// the table. An instance without a table stays silent.
template <class T>
void PropertyInstance<T>::onChange(lang::Property<T>& /*property*/, const T& /*value*/) {
    if (m_table != nullptr)
        editor::Table::notifyChanged(m_table->id());
}

// Expects `data` to point to a PropertyInstance<T>, not to a bare lang::Property<T>, so it suits
// tables that have adopted an instance.
template <class T>
void PropertyInstance<T>::onPrint(unsigned long* data, std::string& out) {
    if (data == nullptr) {
        out += "<nil>";
        return;
    }
    out += printedValue(reinterpret_cast<const PropertyInstance*>(data)->property().get());
}

void onComponentInstantiate(editor::Table& table) {
    if (table.data() == nullptr || !isTypeOrChild(table.type(), editor::typeID<ecs::Component>()))
        return;
    auto& component = *reinterpret_cast<ecs::Component*>(table.data());
    const editor::TypeID stringType = editor::typeID<lang::Property<std::string>>();
    const editor::TypeID transformType = editor::typeID<lang::Property<math::Transform>>();
    const editor::TypeID float2Type = editor::typeID<lang::Property<math::float2>>();
    const editor::TypeID floatType = editor::typeID<lang::Property<float>>();
    for (const auto& [name, record] : component.getProperties()) {
        // The property type is found by its registered name: a typeName of "float" is looked up as
        // "lang::Property<float>". An unregistered name skips that property and the loop goes on.
        const editor::TypeID type =
            editor::findType(lang::Identifier(lang::Format("lang::Property<{0}>", record.typeName).format()));
        if (type == editor::INVALID_TYPE_ID)
            continue;
        // Four property types are mirrored. A bool, int or lang::Identifier property has a
        // registered type too, but matches no branch and gets no child table.
        if (editor::sameType(type, stringType))
            bindProperty<std::string>(table, component, name);
        else if (editor::sameType(type, transformType))
            bindProperty<math::Transform>(table, component, name);
        else if (editor::sameType(type, float2Type))
            bindProperty<math::float2>(table, component, name);
        else if (editor::sameType(type, floatType))
            bindProperty<float>(table, component, name);
    }
}

template <class T>
unsigned long* onPropertyAlloc() {
    return reinterpret_cast<unsigned long*>(new PropertyInstance<T>());
}

// Must be given the same T as the allocation: the pointer is really a PropertyInstance<T>, whose
// destructor also clears its record.
template <class T>
void onPropertyFree(unsigned long* data) {
    delete reinterpret_cast<PropertyInstance<T>*>(data);
}

template <class T>
void onPropertyInstantiate(editor::Table& table) {
    // Only a table that refers to a bare property: a managed value is an instance already.
    if (table.data() == nullptr || table.instance() != 0 ||
        !isTypeOrChild(table.type(), editor::typeID<lang::Property<T>>()))
        return;
    auto* property = reinterpret_cast<lang::Property<T>*>(table.data());
    auto* instance = new PropertyInstance<T>(table, property);
    // A label for the manager, for example "a.b from onPropertyIntantiate<float>" for a float
    // property at a.b.
    const std::string owner = table.path().toString() + " from onPropertyIntantiate<" +
                              editor::typeName(editor::typeID<T>()).text() + ">";
    auto* const data = reinterpret_cast<unsigned long*>(instance);
    // From here the table's data is the instance instead of the bare property, which the casts in
    // onPrint and onPropertySet rely on.
    table.adopt(data, editor::manager::create(data, owner));
}

// Writes a value into the property behind a table. Both types must match T exactly and nothing is
// converted: an int offered to a float property is ignored without a message. A table with no
// instance is refused because its data would not be a PropertyInstance. Telling the table about
// the change is left to onChange.
template <class T>
void onPropertySet(editor::Table& table, editor::TypeID sourceType, unsigned long* source) {
    if (!editor::sameType(sourceType, editor::typeID<T>()) ||
        !editor::sameType(table.type(), editor::typeID<lang::Property<T>>()))
        return;
    if (source == nullptr || table.data() == nullptr || table.instance() == 0)
        return; // no value to give, or no instance to give it to
    reinterpret_cast<PropertyInstance<T>*>(table.data())->property().set(*reinterpret_cast<const T*>(source));
}

// Instantiates everything the type registration takes the address of for one T. A new property
// type needs a line below as well as its registration, or the program will not link.
#define ZELMAR_EDITOR_PROPERTY_INSTANCE(T)                                                                   \
    template class PropertyInstance<T>;                                                                      \
    template unsigned long* onPropertyAlloc<T>();                                                            \
    template void onPropertyFree<T>(unsigned long*);                                                         \
    template void onPropertyInstantiate<T>(editor::Table&);                                                  \
    template void onPropertySet<T>(editor::Table&, editor::TypeID, unsigned long*);

ZELMAR_EDITOR_PROPERTY_INSTANCE(bool)
ZELMAR_EDITOR_PROPERTY_INSTANCE(int)
ZELMAR_EDITOR_PROPERTY_INSTANCE(float)
ZELMAR_EDITOR_PROPERTY_INSTANCE(std::string)
ZELMAR_EDITOR_PROPERTY_INSTANCE(lang::Identifier)
ZELMAR_EDITOR_PROPERTY_INSTANCE(math::Transform)
ZELMAR_EDITOR_PROPERTY_INSTANCE(math::float2)

#undef ZELMAR_EDITOR_PROPERTY_INSTANCE

} // namespace hack
