#pragma once

#include <editor/Table.h>

/// The meta tables of the editor's database: what the editor tells about its types, built under the root
/// table "db" by the meta initialisation operations (hack::getEditorMetaInitList) when an editor starts.
///
/// "editor.types.<type name>" holds the string table "name" with the type's short name (or its full name
/// when it has none). "editor.meta.<type name>" describes the fields of a scene type in rows, one per field,
/// each with value tables of text: "prettyname" (display name), "type" (kind of field), "datatype" (kind of
/// value) and, for the entity's name, "minlength" and "maxlength". A property type's meta table holds the
/// single value table "a" with the text "test".
///
/// ```
/// editor::Table db("db");
/// for (const hack::EditorMetaInit& init : hack::getEditorMetaInitList())
///     init(db);
/// // db holds editor.meta.ecs::Entity.name.maxlength == "63"
/// ```
///
/// The tables announce their value tables with ATTACH only. Main thread only.
namespace hack {

/// Builds editor.types.<name> of T and then, for every scene type but ecs::ResourceScope and ecs::Tag, its
/// meta table (addEditorMetaInfo). For the scene types of the type registry.
template <class T>
void onCanCreateMetaInit(editor::Table& db);

/// Builds editor.meta.<name> of T, a scene type (ecs::Entity, ecs::Sprite, ecs::Label, ecs::Transform,
/// ecs::Camera, ecs::EntityEvent, ecs::Clickable, ecs::Layer or ecs::Bundle), with its rows.
template <class T>
void addEditorMetaInfo(editor::Table& db);

/// Adds the rows "layer" and "shader" that every renderable component has to `meta`.
void renderableInfo(editor::Table& meta);

/// Builds editor.meta.<name> of PropertyType, one of the seven lang::Property<T> types of the registry,
/// with the value table "a".
template <class PropertyType>
void onPropertyMetaInit(editor::Table& db);

} // namespace hack
