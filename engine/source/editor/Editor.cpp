#include <editor/Editor.h>

#include "CommandSupport.h"

#include <algorithm>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/Host.h>
#include <editor/ConsoleLogger.h>
#include <editor/EditorMetaInit.h>
#include <editor/TypeRegistry.h>
#include <editor/console/ComponentTypes.h>
#include <editor/console/Console.h>
#include <lang/Log.h>
#include <vector>

namespace ecs {
namespace {

using editor::detail::entityTableName;
using editor::detail::tableData;

lang::Ptr<Component> createEditor() {
    return new Editor;
}

/// The tag under which the mirror's handlers hear of every entity and component of the subtree.
const std::string EVERY_ENTITY;

void logMirrorFailure() {
    lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_ERROR,
                   "Failed to attached entity as table.\n");
}

/// Makes `table` refer to `object`, announcing it with ATTACH.
template <class T>
void bind(editor::Table& table, T* object) {
    editor::Table::stageEvent(editor::Table::TABLE_ATTACH, table.id());
    table.reference(object);
    editor::Table::flushTableEvents();
}

} // namespace

void Editor::registerType() {
    // The host runs this at the first use of its factory: asking for the factory first lets that run happen
    // before this one registers.
    host::getComponentFactory();
    static const bool registered = [] {
        editor::detail::ensureRegistered();
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Loading Component: %s",
                       TYPE.name());
        host::getComponentFactory().registerCreator(TYPE.name(), &createEditor);
        lang::Identifier::solveHandle(TYPE.name());
        console::registerComponentTypes();
        return true;
    }();
    static_cast<void>(registered);
}

Editor::Editor() : m_db(lang::Identifier("db")) {
    runMetaInit();
}

Editor::~Editor() {
    if (m_console)
        m_console->setInputParser({});
    m_db.clear();
    m_db.release();
}

void Editor::runMetaInit() {
    // A copy: an operation may register further ones.
    const std::vector<hack::EditorMetaInit> operations = hack::getEditorMetaInitList();
    for (const hack::EditorMetaInit& operation : operations)
        operation(m_db);
}

void Editor::onAttach() {
    // Detaching emptied "db": the meta tables come back first, so that components keep their short names.
    if (m_db.findChildTable(lang::Identifier("editor")) == nullptr)
        runMetaInit();
    mirrorAncestors();

    Entity* entity = getEntity();
    entity->registerAttachHandler<Entity>({this, &Editor::onAttachEntity}, EVERY_ENTITY);
    entity->registerDetachHandler<Entity>({this, &Editor::onDetachEntity}, EVERY_ENTITY);
    entity->registerAttachHandler<Component>({this, &Editor::onAttachComponent}, EVERY_ENTITY);
    entity->registerDetachHandler<Component>({this, &Editor::onDetachComponent}, EVERY_ENTITY);

    addConsole();
    m_commands.registerKeyword("log", {m_logger.get(), &editor::ConsoleLogger::onLogCommand});
}

void Editor::onDetach() {
    // Only an existing event component is asked: the remove operations of the entity would add one.
    if (auto* events = static_cast<EntityEvent*>(getEntity()->findComponent(EntityEvent::TYPE))) {
        const lang::Identifier tag(EVERY_ENTITY);
        events->removeAttachHandler(EntityEvent::EntityHandler(this, &Editor::onAttachEntity), tag);
        events->removeDetachHandler(EntityEvent::EntityHandler(this, &Editor::onDetachEntity), tag);
        events->removeAttachHandler(EntityEvent::ComponentHandler(this, &Editor::onAttachComponent), tag);
        events->removeDetachHandler(EntityEvent::ComponentHandler(this, &Editor::onDetachComponent), tag);
    }
    m_db.clear();
    m_db.release();
    m_entityTables.clear();
}

void Editor::mirrorAncestors() {
    std::vector<Entity*> ancestors;
    for (Entity* ancestor = getEntity()->parent(); ancestor != nullptr; ancestor = ancestor->parent())
        ancestors.push_back(ancestor);
    Entity* root = host::getEntityRoot();
    editor::Path path;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        std::string text;
        getEntityPath(*it, root, text);
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "Path: '%s'\n", text.c_str());
        // Each name is one element, whatever characters it holds, so that no name can reach into the
        // tables of another entity.
        path.push_back({editor::Path::Folder::IDENTIFIER, entityTableName(**it)});
        editor::Table* table = m_db.createTable(path);
        bind(*table, *it);
        m_entityTables[*it] = table->id();
    }
}

void Editor::addConsole() {
    Entity* entity = getEntity();
    if (m_consoleEntity && m_consoleEntity->parent() == entity) {
        m_console->setInputParser({this, &Editor::parse});
        return;
    }
    if (m_console)
        m_console->setInputParser({}); // the console left behind elsewhere no longer reaches this editor
    m_console = new console::Console;
    m_console->setInputParser({this, &Editor::parse});
    m_consoleEntity = new Entity("console");
    entity->addChild(m_consoleEntity.get());
    m_consoleEntity->addComponent(m_console.get());
    m_logger = new editor::ConsoleLogger;
    m_consoleEntity->addComponent(m_logger.get());
    // The scene's cameras do not draw the console's layer.
    auto* camera = new Camera;
    camera->setLayers({lang::Identifier("editor")});
    camera->setDepth(CONSOLE_CAMERA_DEPTH);
    m_consoleEntity->addComponent(camera);
}

int Editor::parse(const std::string& line) {
    return m_commands.execute(line, m_db);
}

editor::Table* Editor::knownTable(const Entity* entity) const {
    const auto known = m_entityTables.find(entity);
    if (known == m_entityTables.end())
        return nullptr;
    editor::Table* table = editor::Table::findByID(known->second);
    return table != nullptr && table->data() == tableData(const_cast<Entity*>(entity)) ? table : nullptr;
}

editor::Table* Editor::findTable(Entity* entity) {
    if (entity == nullptr)
        return nullptr;
    // Up to the nearest entity whose table is known, then down by name from there (from "db" when none is).
    std::vector<Entity*> chain;
    editor::Table* table = nullptr;
    for (Entity* link = entity; link != nullptr && table == nullptr; link = link->parent()) {
        table = knownTable(link);
        if (table == nullptr)
            chain.push_back(link);
    }
    if (table == nullptr)
        table = &m_db;
    for (auto it = chain.rbegin(); it != chain.rend() && table != nullptr; ++it)
        table = editor::detail::itemHolding(table->findChildTable(entityTableName(**it)), tableData(*it));
    return table;
}

const std::string& Editor::getComponentName(Component* component) {
    return editor::componentTableName(m_db, component->type());
}

editor::Table* Editor::parentTable(Entity* entity) {
    return entity->parent() != nullptr ? findTable(entity->parent()) : &m_db;
}

void Editor::onAttachEntity(Entity* entity) {
    if (knownTable(entity) == nullptr) {
        editor::Table* parent = parentTable(entity);
        if (parent == nullptr) {
            logMirrorFailure();
            return;
        }
        editor::Table* table = parent->createTable(editor::detail::singleElement(entityTableName(*entity)));
        bind(*table, entity);
        m_entityTables[entity] = table->id();
    }
    // The event component walks the subtree for the handlers of every other component, but leaves out the
    // handler's own: the editor mirrors itself with its entity.
    if (entity == getEntity())
        onAttachComponent(this);
}

void Editor::onDetachEntity(Entity* entity) {
    m_entityTables.erase(entity);
    editor::Table* parent = parentTable(entity);
    if (parent == nullptr)
        return;
    const lang::Identifier name = entityTableName(*entity);
    editor::Table* child = parent->findChildTable(name);
    if (child != nullptr && child->isArray())
        child->removeTable(tableData(entity));
    else
        parent->removeTable(name);
}

void Editor::onAttachComponent(Component* component) {
    editor::Table* entityTable = findTable(component->getEntity());
    if (entityTable == nullptr)
        return;
    const lang::Identifier name(getComponentName(component));
    const editor::Table* existing =
        editor::detail::itemHolding(entityTable->findChildTable(name), tableData(component));
    if (existing != nullptr && existing->data() == tableData(component))
        return; // mirrored already
    const editor::Path path = editor::detail::singleElement(name);
    const editor::TypeID type = editor::findType(component->type());
    if (type < 0xFFFFFF00u) {
        entityTable->create<Component>(path, type, component);
    } else {
        bind(*entityTable->createTable(path), component);
    }
}

void Editor::onDetachComponent(Component* component) {
    editor::Table* entityTable = findTable(component->getEntity());
    if (entityTable == nullptr)
        return;
    const lang::Identifier name(getComponentName(component));
    editor::Table* child = entityTable->findChildTable(name);
    // Of two components of one type, only the one leaving loses its item.
    if (child != nullptr && child->isArray())
        child->removeTable(tableData(component));
    else
        entityTable->removeTable(name);
}

void getEntityPath(Entity* entity, Entity* root, std::string& out) {
    std::vector<const Entity*> chain;
    for (const Entity* link = entity; link != nullptr; link = link == root ? nullptr : link->parent())
        chain.push_back(link);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            out += '.';
        out += entityTableName(**it).text();
    }
}

} // namespace ecs

/// Scene data names the editor by its type like any component: the host registers it at the first use of its
/// factory. The library's link options name this variable, which keeps it in every program that links the
/// library.
extern "C" const bool zelmar_editor_registration =
    (ecs::host::detail::addComponentRegistration(&ecs::Editor::registerType), true);
