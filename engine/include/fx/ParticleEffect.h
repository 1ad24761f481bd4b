#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace fx {

/// The particle-effect component: emitters that spawn, move and draw sprite particles as an effect file
/// describes them.
///
/// So far it declares the value types of its properties; the component's state and behaviour join them in
/// this class.
class ParticleEffect {
public:
    /// How a particle's sprite frame advances. Property type "fx::ParticleEffect::AnimType"; in effect files
    /// the words "LOOP", "LIFE" and "RANDOM", in scene data the number.
    enum class AnimType : std::int32_t {
        LOOP = 0,   ///< step to the next sprite, from the last back to the first
        LIFE = 1,   ///< follow the fraction of the particle's life already lived
        RANDOM = 2, ///< pick a random sprite at each step (and at the start)
    };

    /// What a spawn does when the emitter is at its particle limit. Property type
    /// "fx::ParticleEffect::KillType"; in effect files the words "NONE", "OLDEST" and "RANDOM", in scene
    /// data the number.
    enum class KillType : std::int32_t {
        NONE = 0,   ///< spawn nothing
        OLDEST = 1, ///< reuse the oldest particle
        RANDOM = 2, ///< reuse a randomly chosen particle
    };
};

} // namespace fx

template <>
struct lang::PropertyType<fx::ParticleEffect::AnimType> {
    static const char* name() { return "fx::ParticleEffect::AnimType"; }
};

template <>
struct lang::PropertyType<fx::ParticleEffect::KillType> {
    static const char* name() { return "fx::ParticleEffect::KillType"; }
};

/// A Number: the integer value, stored without a range check.
template <>
struct util::JSONAccessors<fx::ParticleEffect::AnimType>
    : util::JSONNumberAccessors<fx::ParticleEffect::AnimType> {};

/// A Number: the integer value, stored without a range check.
template <>
struct util::JSONAccessors<fx::ParticleEffect::KillType>
    : util::JSONNumberAccessors<fx::ParticleEffect::KillType> {};
