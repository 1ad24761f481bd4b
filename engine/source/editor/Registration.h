#pragma once

namespace editor::detail {

/// Fills the editor's type registry in its fixed order: "editor::Table", "bool", "int", "float", "char",
/// "std::string", "math::float2", "lang::PropertyBase", the seven "lang::Property<T>" types (bool, int,
/// float, std::string, lang::Identifier, math::Transform, math::float2), "lang::Identifier",
/// "math::Transform", then the scene types "ecs::Entity", "ecs::Component", "ecs::ResourceScope",
/// "ecs::Tag", "ecs::Renderable", "ecs::Sprite", "ecs::Label", "ecs::Transform", "ecs::Camera",
/// "ecs::EntityEvent", "ecs::Clickable", "ecs::Layer" and "ecs::Bundle". Each gets its name, short name,
/// parents, and its allocate, free and print operations where it has them; the property and component types
/// their instantiate and set operations. The meta initialisation list (hack::getEditorMetaInitList) gets the
/// operations that build the meta tables: the seven property types first, then the scene types but
/// "ecs::Component" and "ecs::Renderable", in the order above.
///
/// A type takes its id (editor::typeID) when it is first asked for, which may be as the parent of another:
/// "lang::Identifier" and "math::Transform" take theirs right after their property types.
///
/// The registry calls it before its first use. It runs once, whoever calls it first, from any thread.
void registerLibrary();

/// Whether this thread is inside registerLibrary now.
bool isRegistering();

} // namespace editor::detail
