/*
 * Keeps a tree of named nodes, where a node may hold a typed value, child nodes or a numbered
 * array of items. Creation follows a path as far as it exists, adds the missing folders, stores
 * the value and announces the table's id through a static event. A value is a raw pointer plus an
 * instance number from the manager, and the type's registry entry supplies the operations on it.
 * Each node owns its children in a list, with a name index beside it that removals and renames
 * must rebuild. The id registry and the queue of held-back events are shared by all tables.
 */
#include <editor/Table.h>

#include <algorithm>
#include <lang/Log.h>
#include <map>
#include <utility>

namespace editor {
namespace {

/// Every live table under its id. Never destroyed: tables may outlive static destruction.
std::multimap<int, Table*>& tablesByID() {
    static auto* const tables = new std::multimap<int, Table*>;
    return *tables;
}

/// The events held back until Table::flushTableEvents, as (code, table id).
std::vector<std::pair<int, int>>& eventStaging() {
    static auto* const staging = new std::vector<std::pair<int, int>>;
    return *staging;
}

int nextID() {
    static int next = 1;
    return next++;
}

void registerID(int id, Table* table) {
    tablesByID().emplace(id, table);
}

// Matches the pointer as well as the id, so another table registered under the same id keeps its
// entry.
void unregisterID(int id, const Table* table) {
    auto [first, last] = tablesByID().equal_range(id);
    for (auto it = first; it != last; ++it) {
        if (it->second == table) {
            tablesByID().erase(it);
            return;
        }
    }
}

lang::Identifier itemName(std::size_t index) {
    return lang::Identifier(std::to_string(index));
}

bool isType(TypeID type, TypeID wanted) {
    return sameType(type, wanted) || typeInfo(type).hasParent(wanted);
}

/// The text that the print operation of `type` gives for `data`, or "<nil>" for no data.
std::string printed(const TypeInfo& info, unsigned long* data) {
    if (data == nullptr)
        return "<nil>";
    std::string text;
    info.print(data, text);
    return text;
}

} // namespace

const lang::event::Event<void(int)> Table::ATTACH;
const lang::event::Event<void(int)> Table::DETACH;
const lang::event::Event<void(int)> Table::CHANGED;

Table::Table(const lang::Identifier& name) : m_name(name), m_id(nextID()), m_type(typeID<Table>()) {
    registerID(m_id, this);
}

Table::~Table() {
    // Unregistered before the value goes, so findByID cannot return a table that is half torn
    // down. The children are members and die after this body.
    unregisterID(m_id, this);
    release();
}

// The parent part is a stored copy, so a rename of an ancestor has to be pushed down with
// refreshChildParentPaths.
Path Table::path() const {
    Path path = m_parentPath;
    path.push_back({m_arrayItem ? Path::Folder::SUBSCRIPT : Path::Folder::IDENTIFIER, m_name});
    return path;
}

Table* Table::findByID(int id) {
    const auto it = tablesByID().find(id);
    return it == tablesByID().end() ? nullptr : it->second;
}

Table* Table::findChildTable(const lang::Identifier& name) const {
    const auto it = m_childIndex.find(name);
    return it == m_childIndex.end() ? nullptr : it->second;
}

Table* Table::findChildTable(unsigned long* data) const {
    for (const std::unique_ptr<Table>& child : m_children) {
        if (child->m_data == data)
            return child.get();
    }
    return nullptr;
}

// `position` is the folder to start at and also a result: path.size() on success, one past the
// missing folder on failure. With only `a` present, looking up a.b.c from 0 gives null and
// position 2.
Table* Table::findTable(const Path& path, unsigned long& position) {
    if (path.empty())
        return nullptr;
    Table* table = this;
    for (; position < path.size(); ++position) {
        table = table->findChildTable(path[position].name);
        if (table == nullptr) {
            ++position;
            return nullptr;
        }
    }
    return table;
}

// Leaves `position` on the first missing folder: with only `a` present, a.b.c gives table `a` and
// position 1, from where createTable adds b and c.
Table* Table::findClosestTable(const Path& path, unsigned long& position) {
    Table* table = this;
    for (; position < path.size(); ++position) {
        Table* child = table->findChildTable(path[position].name);
        if (child == nullptr)
            break;
        table = child;
    }
    return table;
}

Table* Table::createTable(const Path& path) {
    unsigned long position = 0;
    Table* table = findClosestTable(path, position);
    // The whole path exists already. An array grows by one item and a table without a value is
    // reused; one with a value becomes an array with the old value as item 0, so the new item is
    // 1.
    if (position == path.size()) {
        if (table->m_array)
            return table->createArrayItem();
        if (table->m_data == nullptr)
            return table;
        table->recreateAsArray();
        return table->createArrayItem();
    }
    for (; position < path.size(); ++position) {
        auto child = std::make_unique<Table>(path[position].name);
        child->m_parentPath = table->path();
        table = table->appendChild(std::move(child));
    }
    return table;
}

Table* Table::createArrayItem() {
    // After an item was removed by name, the count may already name an item: take the next free number.
    std::size_t index = m_children.size();
    // With items 1 and 2 left after the removal of 0, the count 2 is taken, so the new item
    // becomes 3.
    while (findChildTable(itemName(index)) != nullptr)
        ++index;
    auto item = std::make_unique<Table>(itemName(index));
    item->m_parentPath = path();
    item->m_arrayItem = true;
    return appendChild(std::move(item));
}

// Moves the value and children into a new item 0 and leaves this object as the array around it.
// Pointers to this object now mean the array, while its former id follows the value.
void Table::recreateAsArray() {
    auto item = std::make_unique<Table>(m_name);
    item->m_parentPath = m_parentPath;
    item->m_type = m_type;
    // Exchanged rather than copied: the array is left with instance 0, so its release() does
    // nothing and the value is given up once, by the item.
    item->m_data = std::exchange(m_data, nullptr);
    item->m_instance = std::exchange(m_instance, 0);
    item->m_children = std::move(m_children);
    item->m_childIndex = std::move(m_childIndex);
    item->m_arrayItem = m_arrayItem;
    m_children.clear();
    m_childIndex.clear();
    m_array = true;

    // The registry pairs an id with an address, so both entries come out before the swap and go
    // back after it. The id that subscribers know then finds the item with the value, and the
    // array takes the fresh one.
    unregisterID(m_id, this);
    unregisterID(item->m_id, item.get());
    std::swap(m_id, item->m_id);
    registerID(m_id, this);
    registerID(item->m_id, item.get());

    // Path and name must be final before the descendants copy them and before appendChild indexes
    // the item by name.
    item->m_parentPath = path();
    item->m_arrayItem = true;
    item->m_name = itemName(0);
    item->refreshChildParentPaths();
    appendChild(std::move(item));
}

Table* Table::create(const Path& path, TypeID type) {
    // Checked before createTable, so a type that cannot be allocated leaves the tree as it was.
    // Table itself stands for a node without a value.
    const bool plain = sameType(type, typeID<Table>());
    if (!plain && (!isRegisteredType(type) || !typeInfo(type).allocate)) {
        lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Table::create() - Cannot allocate type '%s'.", typeName(type).text().c_str());
        return nullptr;
    }
    Table* table = createTable(path);
    if (!plain) {
        unsigned long* data = typeInfo(type).allocate();
        table->hold(type, data, manager::create(data, path.toString()));
    }
    lang::event::call(ATTACH, table->m_id);
    return table;
}

template <>
std::string* Table::create<std::string>(const Path& path, const std::string& value) {
    Table* table = createTable(path);
    // Staging the attach opens a batch: while the queue is not empty, notifyChanged queues too. A
    // change reported during manage() thus reaches subscribers after the attach.
    stageEvent(TABLE_ATTACH, table->m_id);
    table->manage(value);
    flushTableEvents();
    if (!isType(table->m_type, typeID<std::string>()))
        return nullptr;
    return reinterpret_cast<std::string*>(table->m_data);
}

// The type is passed by value, so it survives the release() inside hold, which resets m_type.
void Table::adopt(unsigned long* data, int instance) {
    hold(m_type, data, instance);
}

void Table::set(TypeID sourceType, unsigned long* source) {
    const TypeInfo& info = typeInfo(m_type);
    if (!info.set) {
        lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Table::set() - Unsupported target type.");
        return;
    }
    info.set(*this, sourceType, source);
}

// Leaves gaps in an array's numbering, unlike the overload taking data: removing item 1 of 0, 1, 2
// leaves 0 and 2 here, but 0 and 1 there.
void Table::removeTable(const lang::Identifier& name) {
    const auto it =
        std::find_if(m_children.begin(), m_children.end(),
                     [&name](const std::unique_ptr<Table>& child) { return child->m_name == name; });
    if (it == m_children.end()) {
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed table DETACH %s from %s\n", name.text().c_str(), path().toString().c_str());
        return;
    }
    lang::event::call(DETACH, (*it)->m_id);
    // Ownership moves to a local, so the child is destroyed after it has left both the list and
    // the index.
    std::unique_ptr<Table> removed = std::move(*it);
    m_children.erase(it);
    rebuildChildIndex();
}

void Table::removeTable(unsigned long* data) {
    if (data == nullptr)
        return;
    const auto it =
        std::find_if(m_children.begin(), m_children.end(),
                     [data](const std::unique_ptr<Table>& child) { return child->m_data == data; });
    if (it != m_children.end()) {
        lang::event::call(DETACH, (*it)->m_id);
        std::unique_ptr<Table> removed = std::move(*it);
        m_children.erase(it);
        rebuildChildIndex();
    }
    if (m_array)
        refreshArrayItems();
}

// Instance 0 marks a table without a managed value, which also makes a second call do nothing.
// Otherwise the manager's answer decides whether the storage is freed.
void Table::release() {
    if (m_instance == 0)
        return;
    if (manager::release(m_data, m_instance)) {
        const TypeInfo& info = typeInfo(m_type);
        if (info.free)
            info.free(m_data);
    }
    m_type = typeID<Table>();
    m_data = nullptr;
    m_instance = 0;
}

void Table::clear() {
    // The list is emptied first, so subscribers see a table without children, though the child
    // being detached can still be found by its id. Children they add meanwhile go into the new
    // list and stay.
    std::vector<std::unique_ptr<Table>> children = std::move(m_children);
    m_children.clear();
    m_childIndex.clear();
    for (std::unique_ptr<Table>& child : children) {
        lang::event::call(DETACH, child->m_id);
        child.reset();
    }
}

// Rewrites the stored paths of the whole subtree, starting from path(), so the table's own name,
// parent path and item flag must be right before the call.
void Table::refreshChildParentPaths() {
    const Path own = path();
    for (const std::unique_ptr<Table>& child : m_children) {
        child->m_parentPath = own;
        child->refreshChildParentPaths();
    }
}

void Table::refreshArrayItems() {
    bool renamed = false;
    for (std::size_t index = 0; index < m_children.size(); ++index) {
        Table& item = *m_children[index];
        const lang::Identifier name = itemName(index);
        if (item.m_name != name) {
            item.m_name = name;
            item.refreshChildParentPaths();
            renamed = true;
        }
    }
    if (renamed)
        rebuildChildIndex();
}

void Table::print() const {
    const TypeInfo& info = typeInfo(m_type);
    const char* const name = typeName(m_type).text().c_str();
    if (m_data != nullptr && sameType(m_type, typeID<bool>())) {
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, " == %s\n",
                       *reinterpret_cast<const unsigned char*>(m_data) ? "true" : "false");
    } else if (m_data != nullptr && sameType(m_type, typeID<int>())) {
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, " == %d\n",
                       *reinterpret_cast<const int*>(m_data));
    } else if (m_data != nullptr && sameType(m_type, typeID<float>())) {
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, " == %f\n",
                       static_cast<double>(*reinterpret_cast<const float*>(m_data)));
    } else if (info.print) {
        if (m_data != nullptr)
            lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, " == (%s)%s\n",
                           name, printed(info, m_data).c_str());
        else
            lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           " == (%s)<nil>\n", name);
    } else {
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       " <= Don't know how to print type '%s'.\n", name);
    }
}

void Table::printHierarchy(int depth) const {
    for (const std::unique_ptr<Table>& child : m_children) {
        const Path full = child->path();
        Path shown;
        for (std::size_t index = 1; index < full.size(); ++index)
            shown.push_back(full[index]);
        const TypeInfo& info = typeInfo(child->m_type);
        const std::string typeText = typeName(child->m_type).text();
        void* const address = static_cast<void*>(child->m_data);
        if (info.print) {
            lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                           "%s (%s) [%p] == %s\n", shown.toString().c_str(), typeText.c_str(), address,
                           printed(info, child->m_data).c_str());
        } else {
            lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                           "%s (%s) [%p]\n", shown.toString().c_str(), typeText.c_str(), address);
        }
        if (!child->m_children.empty())
            child->printHierarchy(depth + 1);
    }
}

void Table::stageEvent(TableEventCode code, int id) {
    eventStaging().emplace_back(code, id);
}

// A non-empty queue is the sign of an open batch. The queue is shared, so a change to any other
// table during the batch waits as well.
void Table::notifyChanged(int id) {
    if (eventStaging().empty())
        lang::event::call(CHANGED, id);
    else
        stageEvent(TABLE_CHANGED, id);
}

void Table::flushTableEvents() {
    // Taken first: a subscriber may open a batch of its own.
    const std::vector<std::pair<int, int>> staged = std::exchange(eventStaging(), {});
    // Attaches go out before changes, both in staged order: changed 4, attached 5, changed 5 is
    // delivered as attached 5, changed 4, changed 5.
    for (const auto& [code, id] : staged) {
        if (code == TABLE_ATTACH)
            lang::event::call(ATTACH, id);
    }
    for (const auto& [code, id] : staged) {
        if (code == TABLE_CHANGED)
            lang::event::call(CHANGED, id);
    }
}

Table* Table::appendChild(std::unique_ptr<Table> child) {
    Table* const added = child.get();
    m_children.push_back(std::move(child));
    m_childIndex.emplace(added->m_name, added); // keeps an earlier child of the same name
    return added;
}

// Filled in list order, so the earliest child of a name wins, as in appendChild. Once that child
// is removed, the next one of the same name becomes reachable.
void Table::rebuildChildIndex() {
    m_childIndex.clear();
    for (const std::unique_ptr<Table>& child : m_children)
        m_childIndex.emplace(child->m_name, child.get());
}

// release() comes first because it needs the old type, data and instance.
void Table::hold(TypeID type, unsigned long* data, int instance) {
    release();
    m_type = type;
    m_data = data;
    m_instance = instance;
}

void Table::instantiate() {
    const TypeInfo& info = typeInfo(m_type);
    if (info.instantiate)
        info.instantiate(*this);
}

} // namespace editor
