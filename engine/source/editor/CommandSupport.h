#pragma once

#include <ecs/Entity.h>
#include <editor/Path.h>
#include <editor/Table.h>
#include <editor/TypeID.h>
#include <editor/TypeRegistry.h>
#include <lang/Log.h>

/// A reply of a console command: a log record under the tag "console".
#define ZELMAR_CONSOLE_REPLY(priority, ...)                                                                  \
    lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::priority, __VA_ARGS__)

/// What the console commands share: the type test of a table and the lookups by path.
namespace editor::detail {

/// Whether `type` is `wanted` or has it among its parents.
inline bool isOfType(TypeID type, TypeID wanted) {
    return sameType(type, wanted) || typeInfo(type).hasParent(wanted);
}

/// Whether `table` holds a value (not null) of type `wanted` or of a type derived from it.
inline bool holdsValueOf(const Table* table, TypeID wanted) {
    return table != nullptr && table->data() != nullptr && isOfType(table->type(), wanted);
}

/// The table at `path` below `root`, or null.
inline Table* lookUp(Table& root, const Path& path) {
    unsigned long position = 0;
    return root.findTable(path, position);
}

/// `table`, or, when it is an array whose own value is not `data`, its item whose value is `data` (null
/// when none is).
inline Table* itemHolding(Table* table, unsigned long* data) {
    if (table != nullptr && table->isArray() && table->data() != data)
        return table->findChildTable(data);
    return table;
}

/// `path` without its last element.
inline Path withoutLast(const Path& path) {
    Path parent;
    for (std::size_t index = 0; index + 1 < path.size(); ++index)
        parent.push_back(path[index]);
    return parent;
}

/// A path of the one identifier `name`, whatever characters it holds.
inline Path singleElement(const lang::Identifier& name) {
    Path path;
    path.push_back({Path::Folder::IDENTIFIER, name});
    return path;
}

/// The name of the table that mirrors `entity`: its name, or "unnamed" for an empty one.
inline lang::Identifier entityTableName(const ecs::Entity& entity) {
    static const lang::Identifier unnamed("unnamed");
    return entity.name().empty() ? unnamed : lang::Identifier(entity.name());
}

/// The address under which tables refer to `object`.
template <class T>
unsigned long* tableData(T* object) {
    return reinterpret_cast<unsigned long*>(object);
}

} // namespace editor::detail
