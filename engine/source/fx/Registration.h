#pragma once

namespace fx::detail {

/// Makes sure the engine's scene registration ran, which includes what the fx library contributes
/// (registerTypes). Runs it once, whoever calls it first, from any thread.
void registerLibrary();

/// Adds what the fx library contributes to the engine's process-wide registries, in a fixed order:
/// "fx::ParticleEffect" (creator in the component factory, logging INFO "Loading Component: %s", and its
/// interned name), the JSON conversions and property-type handlers of its property value types
/// ("std::string", "fx::ParticleEffect::AnimType", "fx::ParticleEffect::KillType", "bool",
/// "math::Domain"), then "fx::ParticleEffectSystem".
///
/// Only ecs::detail::registerLibrary calls it, once per process, right after the ecs library's own
/// component and system types, so that the fx type names intern after them.
void registerTypes();

} // namespace fx::detail
