#pragma once

#include <cstddef>
#include <editor/Manager.h>
#include <editor/Path.h>
#include <editor/TypeID.h>
#include <editor/TypeRegistry.h>
#include <lang/Event.h>
#include <lang/Identifier.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace editor {

/// A node of the editor's in-memory database: a tree of named tables, each of which may hold one typed value.
///
/// A value is either managed (allocated through its type and counted in editor::manager, freed when the last
/// table holding it lets go) or referenced (an object that lives elsewhere, such as an entity or a
/// component, never freed by the table). A table owns its children, kept in creation order; names need not
/// be unique, and every lookup by name takes the first child that bears it.
///
/// Creating a value at a path that already holds one never replaces it: the table becomes an array whose
/// item "0" keeps the old value (and the old id) and whose next item holds the new one.
///
/// ```
/// editor::Table db("db");
/// editor::Path path;
/// unsigned long position = 0;
/// path.extract("app.score", position);
/// editor::Table* score = db.create(path, editor::typeID<int>()); // a managed int, 0
/// db.printHierarchy(0); // "app (editor::Table) ..." and "app.score (int) ..."
/// ```
///
/// Tables announce their creation, removal and change through ATTACH, DETACH and CHANGED with the table's
/// id; operations that build several tables stage their events and deliver them with flushTableEvents.
/// Main thread only.
class Table {
public:
    /// The events a batch can stage.
    enum TableEventCode { TABLE_ATTACH = 0, TABLE_DETACH = 1, TABLE_CHANGED = 2 };

    /// A table was created; the argument is its id.
    static const lang::event::Event<void(int)> ATTACH;
    /// A table is about to be removed from its parent and destroyed.
    static const lang::event::Event<void(int)> DETACH;
    /// A table's value changed.
    static const lang::event::Event<void(int)> CHANGED;

    /// A table without value, with a fresh id.
    explicit Table(const lang::Identifier& name);
    /// Gives back a managed value (freeing it when this was its last holder), then destroys the children.
    /// Fires no event.
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    lang::Identifier name() const { return m_name; }
    /// Unique among live tables.
    int id() const { return m_id; }
    /// The type of the value; the type of editor::Table when there is none.
    TypeID type() const { return m_type; }
    /// The value's address, or null.
    unsigned long* data() const { return m_data; }
    /// The value's instance in editor::manager; 0 when the table manages no value.
    int instance() const { return m_instance; }
    /// Whether the table is an array: its children are its items.
    bool isArray() const { return m_array; }
    /// Whether the table is an item of an array: its path element is a subscript.
    bool isArrayItem() const { return m_arrayItem; }
    /// The path of the parent when the table was attached; empty for a root.
    const Path& parentPath() const { return m_parentPath; }
    /// The parent path followed by the table's own element.
    Path path() const;

    std::size_t childCount() const { return m_children.size(); }
    /// The child at `index`, below childCount().
    Table* child(std::size_t index) const { return m_children[index].get(); }

    /// The live table with this id, or null.
    static Table* findByID(int id);

    /// The first child named `name`, or null.
    Table* findChildTable(const lang::Identifier& name) const;
    /// The first child whose value is at `data`, or null.
    Table* findChildTable(unsigned long* data) const;
    /// Walks `path` from element `position` on, by name (subscript or identifier alike). Returns the table
    /// reached with `position` at the path's end; this table when `position` already is. When an element is
    /// missing, returns null with `position` one past it. An empty path gives null.
    Table* findTable(const Path& path, unsigned long& position);
    /// Walks `path` from `position` on as far as it exists and returns the deepest table reached;
    /// `position` then counts the elements that exist.
    Table* findClosestTable(const Path& path, unsigned long& position);

    /// The table at `path`: the existing one when it holds no value, a new item when it is an array or holds
    /// a value (which turns it into an array first), else the last of the tables created for the missing
    /// elements. Fires no event.
    Table* createTable(const Path& path);
    /// Appends a new item, named after the number of items unless an item has that name already, in which
    /// case after the next free number.
    Table* createArrayItem();
    /// Turns this table into an array whose only item, "0", takes over its value, children and id; the table
    /// keeps its name, type and place and gets a fresh id.
    void recreateAsArray();

    /// The table at `path` (createTable) holding a new managed value of `type`, owned by the path's text;
    /// fires ATTACH with its id. A plain table when `type` is that of editor::Table. When `type` names no
    /// type that can be allocated, logs the ERROR "Table::create() - Cannot allocate type '<name>'." under
    /// "console", creates nothing and returns null.
    Table* create(const Path& path, TypeID type);
    /// Makes the table at `path` refer to `object` of type `type` and returns `object`; delivers ATTACH with
    /// the events the type's instantiate operation staged.
    template <class T>
    T* create(const Path& path, TypeID type, T* object);
    /// Makes the table at `path` hold a managed copy of `value` (only std::string) and returns it, or null
    /// when the table's type does not take a string.
    template <class T>
    T* create(const Path& path, const T& value);

    /// Makes this table refer to `object` and returns it.
    template <class T>
    T* reference(T* object);
    /// Makes this table hold a managed copy of `value`, giving back the value it held, and returns the copy;
    /// null when T's type cannot be allocated.
    template <class T>
    T* manage(const T& value);

    /// Takes `data`, registered in editor::manager as `instance` (0 for a referenced value), as the table's
    /// value in place of the one it held, keeping the table's type; a managed value held before is given
    /// back.
    void adopt(unsigned long* data, int instance);

    /// Assigns `source`, of type `sourceType`, through the set operation of the table's type; logs the ERROR
    /// "Table::set() - Unsupported target type." under "console" when it has none.
    void set(TypeID sourceType, unsigned long* source);

    /// Removes and destroys the first child named `name`, firing DETACH with its id. Items are not
    /// renumbered. Logs a WARNING under "editor" when there is no such child.
    void removeTable(const lang::Identifier& name);
    /// Removes and destroys the first child whose value is at `data` (null does nothing), firing DETACH;
    /// then renumbers the items of an array.
    void removeTable(unsigned long* data);
    /// Gives back a managed value (freeing it when this was its last holder) and forgets it. Does nothing to
    /// a table that manages no value.
    void release();
    /// Removes every child, first to last, firing DETACH for each.
    void clear();

    /// Sets the parent path of every descendant from this table's path.
    void refreshChildParentPaths();
    /// Names the items 0, 1, 2 ... in order, refreshing the paths below a renamed one.
    void refreshArrayItems();

    /// Writes the table's own value to the log under "editor".
    void print() const;
    /// Writes every descendant, depth first, to the log under "console": its path without the root's name,
    /// its type name, its address and, when the type prints, its value.
    void printHierarchy(int depth) const;

    /// Holds back an event until flushTableEvents.
    static void stageEvent(TableEventCode code, int id);
    /// Fires CHANGED for `id` at once, or stages it while a batch is open.
    static void notifyChanged(int id);
    /// Delivers the staged events: every ATTACH in order, then every CHANGED in order; DETACH is not
    /// delivered. Empties the list.
    static void flushTableEvents();

private:
    Table* appendChild(std::unique_ptr<Table> child);
    void rebuildChildIndex();
    /// Takes `data` of `type` as the table's value, giving back the value held before.
    void hold(TypeID type, unsigned long* data, int instance);
    void instantiate();

    lang::Identifier m_name;
    int m_id;
    Path m_parentPath;
    TypeID m_type;
    unsigned long* m_data = nullptr;
    int m_instance = 0;
    std::vector<std::unique_ptr<Table>> m_children;
    /// The first child of each name, for lookups among many children.
    std::unordered_map<lang::Identifier, Table*> m_childIndex;
    bool m_array = false;
    bool m_arrayItem = false;
};

template <class T>
T* Table::create(const Path& path, TypeID type, T* object) {
    Table* table = createTable(path);
    stageEvent(TABLE_ATTACH, table->id());
    table->hold(type, reinterpret_cast<unsigned long*>(object), 0);
    table->instantiate();
    flushTableEvents();
    return reinterpret_cast<T*>(table->data());
}

/// The managed string of the table at `path`.
template <>
std::string* Table::create<std::string>(const Path& path, const std::string& value);

template <class T>
T* Table::reference(T* object) {
    hold(typeID<T>(), reinterpret_cast<unsigned long*>(object), 0);
    instantiate();
    return object;
}

template <class T>
T* Table::manage(const T& value) {
    const TypeID type = typeID<T>();
    const TypeInfo& info = typeInfo(type);
    if (!info.allocate)
        return nullptr;
    unsigned long* data = info.allocate();
    *reinterpret_cast<T*>(data) = value;
    hold(type, data, manager::create(data, path().toString()));
    instantiate();
    return reinterpret_cast<T*>(data);
}

} // namespace editor
