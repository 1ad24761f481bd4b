/*
 * Fills the editor's database with text tables that describe scene types: a name to show under
 * editor.types, and under editor.meta a row per described field with columns such as its label and
 * kind. onCanCreateMetaInit is the step for a scene type and calls addEditorMetaInfo, which writes
 * the shared renderable rows first and then the type's own. Which rows a type gets is settled at
 * compile time. The explicit instantiations at the end decide for which types the templates are
 * available to other source files.
 */
#include <editor/EditorMetaInfo.h>

#include <ecs/Bundle.h>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/Layer.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <editor/TypeRegistry.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace hack {
namespace {

/// One described field: its row name and its (column, text) values in order.
struct MetaRow {
    // Only pointers are kept, so the texts must outlive the row; the rows built here use string
    // literals.
    const char* name;
    std::vector<std::pair<const char*, const char*>> columns;
};

editor::Path metaPath(const std::string& text) {
    editor::Path path;
    unsigned long position = 0;
    path.extract(text, position);
    return path;
}

/// The table at `text` under `db`, made when missing.
editor::Table& tableAt(editor::Table& db, const std::string& text) {
    return *db.createTable(metaPath(text));
}

// Creates the column with an empty string and then writes the text through the returned pointer.
// When create returns null, the column is skipped without a message.
void setText(editor::Table& table, const char* name, const char* text) {
    if (std::string* value = table.create<std::string>(metaPath(name), std::string()))
        *value = text;
}

// Each row becomes a table below meta that holds one string per column. The row of ecs::Sprite,
// for example, ends up as "sprite" below the type's table, with the columns prettyname, type and
// datatype.
void addRows(editor::Table& meta, const std::vector<MetaRow>& rows) {
    for (const MetaRow& row : rows) {
        editor::Table& rowTable = tableAt(meta, row.name);
        for (const auto& [column, text] : row.columns)
            setText(rowTable, column, text);
    }
}

/// A field whose kind and value kind are named alike.
MetaRow field(const char* name, const char* prettyName, const char* kind, const char* dataType) {
    return {name, {{"prettyname", prettyName}, {"type", kind}, {"datatype", dataType}}};
}

/// The rows of T beyond those of a renderable.
template <class T>
std::vector<MetaRow> ownRows() {
    if constexpr (std::is_same_v<T, ecs::Entity>) {
        // Spelled out instead of using field, because this row carries length limits, kept as text
        // like every column, and has no datatype, which field would add.
        return {{"name",
                 {{"prettyname", "Entity"}, {"type", "String"}, {"minlength", "1"}, {"maxlength", "63"}}}};
    } else if constexpr (std::is_same_v<T, ecs::Sprite>) {
        return {field("sprite", "Sprite", "Sprite", "Sprite")};
    } else if constexpr (std::is_same_v<T, ecs::Label>) {
        return {field("text", "Text", "String", "String"), field("font", "Font", "Font", "String")};
    } else if constexpr (std::is_same_v<T, ecs::Transform>) {
        return {field("local", "Transform", "Transform", "Transform"),
                field("translation", "Translation", "Float2", "Float2"),
                field("rotation", "Rotation", "Float", "Float"), field("scale", "Scale", "Float2", "Float2")};
    } else {
        // Types without rows of their own, such as ecs::Layer, get an empty list; their table
        // under editor.meta exists all the same, since addEditorMetaInfo makes it before adding
        // rows.
        return {};
    }
}

// Selects the types that receive the layer and shader rows. For ecs::Camera these are the only
// rows, as ownRows has none for it.
template <class T>
constexpr bool isRenderable = std::is_same_v<T, ecs::Sprite> || std::is_same_v<T, ecs::Label> ||
                              std::is_same_v<T, ecs::Camera>;

// The two types excluded here still get their name under editor.types, but no table under
// editor.meta. The instantiation list at the end matches this: both use the macro that leaves
// addEditorMetaInfo out.
template <class T>
constexpr bool hasMetaInfo = !std::is_same_v<T, ecs::ResourceScope> && !std::is_same_v<T, ecs::Tag>;

} // namespace

// Both rows hold a String as their datatype, while the type column names a more specific kind,
// Layer or Shader.
void renderableInfo(editor::Table& meta) {
    addRows(meta,
            {field("layer", "Layer", "Layer", "String"), field("shader", "Shader", "Shader", "String")});
}

template <class T>
void addEditorMetaInfo(editor::Table& db) {
    editor::Table& meta = tableAt(db, "editor.meta." + editor::typeName(editor::typeID<T>()).text());
    if constexpr (isRenderable<T>)
        renderableInfo(meta);
    addRows(meta, ownRows<T>());
}

template <class T>
void onCanCreateMetaInit(editor::Table& db) {
    const editor::TypeInfo& info = editor::typeInfo(editor::typeID<T>());
    editor::Table& types = tableAt(db, "editor.types." + info.name.text());
    // A short name equal to a default-constructed identifier counts as not set, and the full type
    // name is shown instead. The table itself is keyed by the full name in either case.
    const lang::Identifier& shown = info.shortName != lang::Identifier() ? info.shortName : info.name;
    types.create<std::string>(metaPath("name"), shown.text());
    if constexpr (hasMetaInfo<T>)
        addEditorMetaInfo<T>(db);
}

template <class PropertyType>
void onPropertyMetaInit(editor::Table& db) {
    editor::Table& meta =
        tableAt(db, "editor.meta." + editor::typeName(editor::typeID<PropertyType>()).text());
    setText(meta, "a", "test");
}

#define ZELMAR_EDITOR_SCENE_META(T)                                                                          \
    template void onCanCreateMetaInit<T>(editor::Table&);
// Exports addEditorMetaInfo as well, so that it can be called directly for the type. The template
// bodies are in this source file, so a further type needs a line in the list below.
#define ZELMAR_EDITOR_SCENE_META_INFO(T)                                                                     \
    ZELMAR_EDITOR_SCENE_META(T)                                                                              \
    template void addEditorMetaInfo<T>(editor::Table&);
// Takes the bare value type and wraps it: float stands for lang::Property<float>, and the table is
// named after that property type.
#define ZELMAR_EDITOR_PROPERTY_META(T) template void onPropertyMetaInit<lang::Property<T>>(editor::Table&);

ZELMAR_EDITOR_SCENE_META_INFO(ecs::Entity)
ZELMAR_EDITOR_SCENE_META(ecs::ResourceScope)
ZELMAR_EDITOR_SCENE_META(ecs::Tag)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Sprite)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Label)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Transform)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Camera)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::EntityEvent)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Clickable)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Layer)
ZELMAR_EDITOR_SCENE_META_INFO(ecs::Bundle)
ZELMAR_EDITOR_PROPERTY_META(bool)
ZELMAR_EDITOR_PROPERTY_META(int)
ZELMAR_EDITOR_PROPERTY_META(float)
ZELMAR_EDITOR_PROPERTY_META(std::string)
ZELMAR_EDITOR_PROPERTY_META(lang::Identifier)
ZELMAR_EDITOR_PROPERTY_META(math::Transform)
ZELMAR_EDITOR_PROPERTY_META(math::float2)

#undef ZELMAR_EDITOR_SCENE_META
#undef ZELMAR_EDITOR_SCENE_META_INFO
#undef ZELMAR_EDITOR_PROPERTY_META

} // namespace hack
