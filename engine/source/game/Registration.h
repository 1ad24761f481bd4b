#pragma once

namespace game::detail {

/// Adds what the game library contributes to the engine's process-wide registries, in a fixed order: the JSON
/// conversions of its property value types, "game::Anchor" and "game::Anchor?".
///
/// The library's registries call it before their first use; it runs once, whoever calls it first, from
/// any thread. Until then a type still gets its conversion when a class first records a property of it
/// (util::JSONPropertyObject).
void registerLibrary();

} // namespace game::detail
