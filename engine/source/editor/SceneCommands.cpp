// The console commands that change the database tree or the scene: create, createEntity, addComponent,
// remove and move. Those that change the scene flush the frame's events before they look for the tables
// that the editor component's mirror made for the change.

#include <editor/CommandProcessor.h>

#include "CommandSupport.h"

#include <ecs/App.h>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <editor/detail/Tokenizer.h>
#include <lang/Ptr.h>
#include <string>

namespace editor {
namespace {

/// Whether `table` refers to an entity or a component of the scene.
bool refersToSceneObject(const Table* table) {
    return detail::holdsValueOf(table, typeID<ecs::Entity>()) ||
           detail::holdsValueOf(table, typeID<ecs::Component>());
}

/// Takes the entity or component that `table` refers to out of the scene; the mirror drops the table when
/// the change is applied.
void removeSceneObject(const Table& table) {
    if (detail::holdsValueOf(&table, typeID<ecs::Entity>())) {
        reinterpret_cast<ecs::Entity*>(table.data())->detachFromParent();
    } else if (detail::holdsValueOf(&table, typeID<ecs::Component>())) {
        auto* component = reinterpret_cast<ecs::Component*>(table.data());
        // A component that belongs to no entity has nothing to be taken out of, so it is passed
        // over.
        if (ecs::Entity* entity = component->getEntity())
            entity->removeComponent(component);
    }
}

} // namespace

// Reads a type and then a path, and returns the id of the new table or -1. Entities and components
// are refused because they have to be attached to the scene, which their own commands do. Those
// refusals come after the path is read, so a bad path is reported first.
int CommandProcessor::create(detail::Tokenizer& tokens, Table* root) {
    const TypeID type = getType(tokens, root);
    // Ids from this bound upwards are treated as no usable type; addComponent makes the same test.
    if (type >= 0xFFFFFF00u) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Undefined type.\n");
        return -1;
    }
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Invalid path.\n");
        return -1;
    }
    if (sameType(type, typeID<ecs::Entity>())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR,
                             " <= Can't create entity. Use 'createEntity <path>' command instead.");
        return -1;
    }
    // A component made here would belong to no entity, and nothing would ever free it.
    if (detail::isOfType(type, typeID<ecs::Component>())) {
        ZELMAR_CONSOLE_REPLY(
            PRIORITY_ERROR,
            " <= Can't create component. Use 'addComponent <type> <parent-entity-path>' command instead.");
        return -1;
    }
    const Table* table = root->create(path, type);
    return table != nullptr ? table->id() : -1;
}

// Adds an entity to the scene and returns the id of the table that the mirror made for it. The
// table is not created here, so the result depends on finding it after the flush; -1 means that no
// such table was found or that the input was refused.
int CommandProcessor::createEntity(detail::Tokenizer& tokens, Table* root) {
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Invalid path.\n");
        return -1;
    }
    // The last folder names the new entity and the rest leads to its parent: "a.b.c" makes "c"
    // under "a.b".
    const Path parentPath = detail::withoutLast(path);
    const std::string& name = path[path.size() - 1].name.text();
    ecs::Entity* parent = findEntity(parentPath, root);
    if (parent == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= ecs::Entity must be created under table of same type.\n");
        return -1;
    }
    // Holding the entity in a Ptr keeps it alive through the flush, so its address can still be
    // compared afterwards.
    const lang::Ptr<ecs::Entity> entity = new ecs::Entity(name);
    parent->addChild(entity.get());
    const std::string parentText = parentPath.toString();
    ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "%s.<%s> entity created.\n", parentText.c_str(), name.c_str());

    ecs::App::flushEvents(0);
    // Siblings with the same name can share an array, so the path alone may not single out the new
    // entity. itemHolding selects by the entity's address.
    const Table* table = detail::itemHolding(detail::lookUp(*root, path), detail::tableData(entity.get()));
    if (detail::holdsValueOf(table, typeID<ecs::Entity>())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "Entity %s attached. %d\n", table->path().toString().c_str(),
                             table->id());
        return table->id();
    }
    ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "Failed to create entity %s.<%s>.\n", parentText.c_str(),
                         name.c_str());
    return -1;
}

// Reads a component type and the path of an entity, and returns the id of the component's table or
// -1. All refusals come before the allocation, so a rejected command leaves nothing to undo.
int CommandProcessor::addComponent(detail::Tokenizer& tokens, Table* root) {
    const TypeID type = getType(tokens, root);
    if (type >= 0xFFFFFF00u) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Expected component type.\n");
        return -1;
    }
    const TypeInfo& info = typeInfo(type);
    const std::string& typeText = typeName(type).text();
    if (!info.hasParent(typeID<ecs::Component>())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Type should be derived from ecs::Component.\n");
        return -1;
    }
    // Registration leaves allocate unset for abstract component types such as those that fail its
    // std::is_abstract_v test.
    if (!info.allocate) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Component type %s is abstract and can't be created.\n",
                             typeText.c_str());
        return -1;
    }
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Invalid path.\n");
        return -1;
    }
    ecs::Entity* entity = findEntity(path, root);
    if (entity == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Component %s must be created under ecs::Entity.\n",
                             typeText.c_str());
        return -1;
    }
    const lang::Ptr<ecs::Component> component = reinterpret_cast<ecs::Component*>(info.allocate());
    entity->addComponent(component.get());
    Path componentPath = path;
    // The table's name comes from componentTableName, not from the type text the user entered, so
    // the expected path is built here for the lookup after the flush.
    componentPath.push_back(
        {Path::Folder::IDENTIFIER, lang::Identifier(componentTableName(*root, info.name))});
    const std::string componentText = componentPath.toString();
    ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "Component %s created.\n", componentText.c_str());

    ecs::App::flushEvents(0);
    const Table* table =
        detail::itemHolding(detail::lookUp(*root, componentPath), detail::tableData(component.get()));
    if (detail::holdsValueOf(table, typeID<ecs::Component>())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "Component %s attached.\n", componentText.c_str());
        return table->id();
    }
    ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Failed to create component of type %s.\n", typeText.c_str());
    return -1;
}

// Removes what a path leads to and returns 0, or -1 when nothing is found. Scene objects are taken
// out of the scene and their tables left to the mirror; other tables are removed directly.
int CommandProcessor::remove(detail::Tokenizer& tokens, Table* root) {
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Invalid path.\n");
        return -1;
    }
    // A path of one folder has no parent path to look up, so "a" is searched for in the root,
    // while "a.b" is searched for in the table at "a".
    Table* container = path.size() == 1 ? root : detail::lookUp(*root, detail::withoutLast(path));
    Table* child = container != nullptr ? container->findChildTable(path[path.size() - 1].name) : nullptr;
    if (child == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Path not found.\n");
        return -1;
    }
    // No table is looked up afterwards, so there is no flush here: the object's table may still
    // exist when 0 is returned.
    if (refersToSceneObject(child)) {
        removeSceneObject(*child);
        return 0;
    }
    // The items of an array of entities or components leave the scene one by one, and the mirror drops
    // their tables: removing the array's table alone would leave them in the scene without tables.
    bool sceneItems = false;
    if (child->isArray()) {
        // Counting upwards works because the mirror drops tables when the changes are applied, not
        // during removeSceneObject, so no item shifts to a lower index inside the loop.
        for (std::size_t index = 0; index < child->childCount(); ++index) {
            if (refersToSceneObject(child->child(index))) {
                removeSceneObject(*child->child(index));
                sceneItems = true;
            }
        }
    }
    // One scene item is enough to keep the array's table from being removed here. `child` must not
    // be used after this call.
    if (!sceneItems)
        container->removeTable(child->name());
    return 0;
}

// Moves an entity under another one and returns the id of its table in the new place, or -1.
// Everything is checked before the scene is touched, so a refused move changes nothing.
int CommandProcessor::move(detail::Tokenizer& tokens, Table* root) {
    Path source;
    if (!getPath(tokens, source)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR,
                             " <= Invalid source path, expected path inside double quotes (\"<path>\").\n");
        return -1;
    }
    Path target;
    if (!getPath(tokens, target)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR,
                             " <= Invalid target path, expected path inside double quotes (\"<path>\").\n");
        return -1;
    }
    lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "Command: MOVE from '%s' to '%s'\n",
                   source.toString().c_str(), target.toString().c_str());

    const Table* sourceTable = detail::lookUp(*root, source);
    if (sourceTable == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Source path not found.\n");
        return -1;
    }
    if (!detail::holdsValueOf(sourceTable, typeID<ecs::Entity>())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Move supports tables of type ecs::Entity.\n");
        return -1;
    }
    // Detaching may drop the old parent's hold on the entity, so this Ptr keeps it alive until the
    // new parent has taken it.
    const lang::Ptr<ecs::Entity> entity = reinterpret_cast<ecs::Entity*>(sourceTable->data());
    const Table* targetTable = detail::lookUp(*root, target);
    if (targetTable == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Targets path not found.\n");
        return -1;
    }
    if (!detail::holdsValueOf(targetTable, typeID<ecs::Entity>())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Move target must be of type ecs::Entity.\n");
        return -1;
    }
    const lang::Ptr<ecs::Entity> parent = reinterpret_cast<ecs::Entity*>(targetTable->data());
    // Moving "a" to "a.b" would hang an entity below its own child and close a loop in the tree.
    if (parent.get() == entity.get() || parent->isParent(entity.get())) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Can't move an entity under itself or its own children.\n");
        return -1;
    }
    // The id is saved because the flush can rearrange tables, after which targetTable and the
    // target path may no longer lead to the same table.
    const int targetID = targetTable->id();

    entity->detachFromParent();
    parent->addChild(entity.get());
    ecs::App::flushEvents(0);
    // The table of the target entity may have become an item of an array meanwhile; the item keeps its id.
    Table* moved = Table::findByID(targetID);
    // The id must still belong to a table that refers to the same parent entity; otherwise the
    // children searched below would be the wrong ones.
    if (moved == nullptr || moved->data() != detail::tableData(parent.get()))
        return -1;
    // Looked up by the entity's own name, which also finds an entity moved out of an array.
    moved = detail::itemHolding(moved->findChildTable(detail::entityTableName(*entity)),
                                detail::tableData(entity.get()));
    return detail::holdsValueOf(moved, typeID<ecs::Entity>()) ? moved->id() : -1;
}

} // namespace editor
