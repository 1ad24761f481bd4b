#pragma once

namespace ecs::detail {

/// Adds what the ecs library contributes to the engine's process-wide registries, in a fixed order: first
/// what the game library contributes, then the JSON conversions of its own property value types,
/// "ecs::Align::Mode", "ecs::BoxDimension", "ecs::Camera::ProjectionType" and "ecs::Layout::ScaleMode",
/// then its component and system types (ecs::detail::registerComponentTypes), then the fx library's types
/// (fx::detail::registerTypes), then its layout components (ecs::detail::registerLayoutTypes), then its
/// asset managers: bundles, then sprites, then animation clips (ecs/resource/AssetManagers.h).
///
/// Every registry of the library calls it before its first use: the host, each component's construction and
/// the first read of a type identifier. It runs once, whoever calls it first, from any thread, and uses only
/// registries made on first use, so it may run during static initialisation. Until then a type still gets
/// its conversion when a class first records a property of it (util::JSONPropertyObject).
void registerLibrary();

} // namespace ecs::detail
