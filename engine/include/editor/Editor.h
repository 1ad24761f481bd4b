#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <editor/CommandProcessor.h>
#include <editor/Table.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <string>
#include <unordered_map>

namespace console {
class Console;
} // namespace console

namespace editor {
class ConsoleLogger;
} // namespace editor

namespace ecs {

class Entity;

/// The in-app editor: makes the live scene inspectable and changeable from the on-screen console.
///
/// It owns the console's command language (editor::CommandProcessor) and the root table "db" of the
/// editor database, which it fills at construction with the editor's meta tables ("editor.types",
/// "editor.meta"). While attached it mirrors the scene into "db":
/// - one table per ancestor of its entity, nested from the scene root down ("db.host.app" for an editor on
///   host.app.debug), each referring to its entity;
/// - one table per entity of its own subtree (its own entity included), below the table of the entity's
///   parent and named after the entity ("unnamed" when the name is empty: the entity keeps its name);
///   entities of one name under one parent share an array table, one item per entity;
/// - one table per component of those entities, named by getComponentName ("transform",
///   "Entity event", "console::Console", "ecs::Editor" ...), with child tables for the properties of the
///   types the editor knows.
///
/// The mirror follows the subtree through attach and detach handlers on its entity (an ecs::EntityEvent
/// is added when there is none): each change shows in "db" in the entity-event flush that applies it.
/// Attaching also adds the child entity "console" with a console::Console (whose typed lines go to parse),
/// an editor::ConsoleLogger (the console command "log") and a camera that draws the console's layer
/// "editor"; attaching again reuses that entity while it is still a child.
///
/// Scene data brings the editor in by its type name, like any component (a program that links the editor
/// library registers it at the first use of the component factory):
///
/// ```
/// entity->deserialize(json);   // {"name": "debug", "comps": [{"type": "ecs::Editor"}]}
/// app->addChild(entity.get()); // at the next flush: db.host.app.debug, its components, the console
/// ```
///
/// Detaching removes the handlers and empties "db" (meta tables included, rebuilt at the next attach); the
/// console entity stays. Main thread only.
class Editor : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::Editor"};
    /// The draw depth of the console's camera: above the scene's cameras.
    static constexpr float CONSOLE_CAMERA_DEPTH = 1000.0f;

    /// Registers the editor's types, then "ecs::Editor" (logging "Loading Component: ecs::Editor") and the
    /// console's types in the host's component factory. Runs once, whoever calls it first; main thread. The
    /// host calls it at the first use of its factory, so nothing else needs to.
    static void registerType();

    /// Builds "db" with the meta tables (hack::getEditorMetaInitList, in order).
    Editor();
    /// Empties "db"; a console it made no longer calls parse.
    ~Editor() override;

    lang::Identifier type() const override { return TYPE; }
    /// Mirrors the ancestors (logging "Path: '<path>'" for each, from the top), registers the mirror's
    /// handlers, adds the console entity and the console command "log".
    void onAttach() override;
    /// Removes the mirror's handlers and empties "db".
    void onDetach() override;

    /// Runs one console line on "db" (editor::CommandProcessor::execute).
    int parse(const std::string& line);
    /// The table that mirrors `entity`, or null.
    editor::Table* findTable(Entity* entity);
    /// The name of the table that mirrors `component` (editor::componentTableName).
    const std::string& getComponentName(Component* component);

    /// The handlers that keep the mirror in step with the subtree.
    void onAttachEntity(Entity* entity);
    void onDetachEntity(Entity* entity);
    void onAttachComponent(Component* component);
    void onDetachComponent(Component* component);

    /// The root table "db".
    editor::Table& db() { return m_db; }
    /// The command language.
    editor::CommandProcessor& commands() { return m_commands; }
    /// The console entity made at attach, or null before.
    Entity* consoleEntity() const { return m_consoleEntity.get(); }

private:
    /// The table that mirrors `entity` when this editor made one and it still refers to it, else null.
    editor::Table* knownTable(const Entity* entity) const;
    void runMetaInit();
    void mirrorAncestors();
    void addConsole();
    /// The table of the parent of `entity`, or "db" for an entity without parent; null when the parent has
    /// no table.
    editor::Table* parentTable(Entity* entity);

    editor::CommandProcessor m_commands;
    editor::Table m_db;
    lang::Ptr<Entity> m_consoleEntity;
    lang::Ptr<console::Console> m_console;
    lang::Ptr<editor::ConsoleLogger> m_logger;
    /// The id of the table that mirrors each entity, to find it without walking down from "db".
    std::unordered_map<const Entity*, int> m_entityTables;
};

/// Appends to `out` the names from `root` down to `entity`, joined by ".": "host.app.debug". An empty name
/// reads "unnamed"; the walk also stops at an entity without parent.
void getEntityPath(Entity* entity, Entity* root, std::string& out);

} // namespace ecs
