#pragma once

#include <editor/TypeID.h>
#include <lang/EventLink.h>
#include <lang/Property.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>

namespace editor {
class Table;
} // namespace editor

namespace hack {

/// The value of an editor table that mirrors a property: it binds the table to a lang::Property<T> both ways.
///
/// Every change of an attached property reaches the table as its editor::Table::CHANGED (at once, or staged
/// while a batch of table events is open); a value given to the table through its set operation goes into
/// the property through the property's own setter; printing the table shows the property's current value.
/// The table holds no copy of the value.
///
/// An instance bound to a component's property refers to it: the property belongs to the component and
/// outlives the instance. A table made directly with a property type ("create") gets an instance that owns a
/// fresh, detached property of its own, so set, print and free work the same on both.
///
/// Every instance is recorded in hack::PropertyInstanceMemoryTest while it lives. Main thread only.
///
/// T is one of bool, int, float, std::string, lang::Identifier, math::Transform and math::float2.
template <class T>
class PropertyInstance {
public:
    /// Binds `table` to `property`, which must outlive the instance. When the property is attached, the
    /// table announces one change at once.
    PropertyInstance(editor::Table& table, lang::Property<T>* property);
    /// An instance without table that owns a new, detached property holding T's fresh value.
    PropertyInstance();
    /// Ends the subscription; neither the table nor a referenced property is touched.
    ~PropertyInstance();
    PropertyInstance(const PropertyInstance&) = delete;
    PropertyInstance& operator=(const PropertyInstance&) = delete;

    /// The table that mirrors the property; null for an instance that owns its property.
    editor::Table* table() const { return m_table; }
    /// The bound property.
    lang::Property<T>& property() const { return *m_property; }

    /// The subscriber of lang::Property<T>::CHANGED: announces the table's change. `value`, the previous
    /// value, is not used.
    void onChange(lang::Property<T>& property, const T& value);

    /// The print operation of lang::Property<T> tables: appends the current value of the property of the
    /// instance at `data` ("true"/"false", numbers in the general form, "( x, y )", or for a transform
    /// "( tx, ty ),( sx, sy ),rotation").
    static void onPrint(unsigned long* data, std::string& out);

private:
    void track();

    editor::Table* m_table = nullptr;
    lang::Property<T>* m_property = nullptr;
    lang::Ptr<lang::event::Link> m_link;
    std::unique_ptr<lang::Property<T>> m_owned;
};

/// The instantiate operation of the component types: gives the table one child table per property of the
/// component it refers to whose type is std::string, math::Transform, math::float2 or float, in the order of
/// the component's property table, each announced by its own ATTACH (then the CHANGED of an attached
/// property) before the next. Does nothing unless the table holds an ecs::Component.
void onComponentInstantiate(editor::Table& table);

/// The allocate operation of lang::Property<T>: an instance that owns a fresh, detached property.
template <class T>
unsigned long* onPropertyAlloc();

/// The free operation of lang::Property<T>: destroys the instance at `data`; null does nothing.
template <class T>
void onPropertyFree(unsigned long* data);

/// The instantiate operation of lang::Property<T>: replaces the property that the table refers to by a new
/// instance bound to it, managed by the table (its owner text ends in " from onPropertyIntantiate<T>").
/// Does nothing to a table that does not refer to a bare lang::Property<T>.
template <class T>
void onPropertyInstantiate(editor::Table& table);

/// The set operation of lang::Property<T>: when `sourceType` is T and the table's own type is
/// lang::Property<T>, sets the property behind the table's instance to the T at `source`. Anything else is
/// ignored.
template <class T>
void onPropertySet(editor::Table& table, editor::TypeID sourceType, unsigned long* source);

} // namespace hack
