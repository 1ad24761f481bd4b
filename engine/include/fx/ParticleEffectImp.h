#pragma once

#include <cstdint>
#include <fx/ParticleEffect.h>
#include <game/Sprite.h>
#include <gr/Rect.h>
#include <gr/Texture.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/Domain.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float3.h>
#include <string>
#include <vector>

namespace util {
class JSON;
}

namespace fx {

/// One particle: a plain record, stored by value in its emitter.
struct Particle {
    math::float2 position;
    math::float2 velocity;
    float size = 0;
    float sizeSpeed = 0;
    float alpha = 0;
    float alphaSpeed = 0;
    math::float3 color;
    math::float3 colorSpeed;
    float rotationSpeed = 0;        ///< radians per second
    float rotationAcceleration = 0; ///< radians per second squared
    float rotation = 0;             ///< radians
    float age = 0;
    float lifeTime = 0; ///< 0 or less: unlimited
    std::int32_t frame = 0;
};

/// One emitter and its particles in birth order.
struct EmitterData {
    std::vector<Particle> particles;
    bool radial = false;
    float emitAccumulator = 0;
    float time = 0;
    math::float2 position;
    math::float2 velocity;
    float rotation = 0;      ///< degrees
    float rotationSpeed = 0; ///< degrees per second
    float velocityFactor = 0;
    float maxParticles = 0;
    float startTime = 0;
    float stopTime = 0; ///< negative: never stops emitting
    float lifeTime = 0; ///< negative: lives forever
    float spriteFrameRate = 0;
};

/// The properties that steer a particle effect, read in place by the simulation.
using ParticleSettings = ParticleEffect::Settings;

/// The vertex of particle drawing: colour (rgb, alpha), texture coordinate, clip-space position.
struct VertexPTC {
    float color[4];
    float texCoord[2];
    float position[3];
};
static_assert(sizeof(VertexPTC) == 36, "VertexPTC is read by the device as 36-byte records");

/// Looks up a sprite by name for an effect file; answers a placeholder (or null) for unknown names.
class SpriteLookup {
public:
    virtual ~SpriteLookup() = default;
    virtual game::Sprite* getSprite(const std::string& name) = 0;
};

/// The moving state of a particle effect: its sprites, emitters and particles, and the steps that build,
/// advance and draw them. The effect counts as a holder of its sprites and of the texture it draws with, so
/// both stay valid while it lives, also when the sheet they came from is unloaded. Main thread only.
class ParticleEffectImp : public lang::Object {
public:
    /// The most emitters an effect builds: a larger "emitterAmount" sample is cut to it, with a WARNING.
    static constexpr int MAX_EMITTERS = 1024;
    /// The most particles an effect keeps alive, all its emitters together. At the limit an emitter behaves
    /// as at its own particle limit (its kill type decides), and a WARNING says so once per reset.
    static constexpr std::size_t MAX_PARTICLES = 65536;

    std::vector<lang::Ptr<game::Sprite>> sprites;
    std::vector<EmitterData> emitters;
    lang::Ptr<gr::Texture> texture; ///< the sheet texture of the last sprite loaded

    /// Rebuilds the emitters from the emitter-level domains; every particle goes. An "emitterAmount" sample
    /// that is not a number builds none, one of MAX_EMITTERS + 1 or more builds MAX_EMITTERS, each with a
    /// WARNING.
    void reset(const ParticleSettings& settings);

    /// One simulation step of dt seconds.
    void update(const ParticleSettings& settings, float dt);

    /// Removes the particles whose positive life is over, keeping the others in order.
    static void killOld(std::vector<Particle>& particles);

    /// Moves the emitter and spawns the particles owed this step.
    void updateEmitter(const ParticleSettings& settings, EmitterData* e, float dt);

    /// Ages, moves, spins, fades and recolours the emitter's particles and steps their frames.
    void updateParticles(const ParticleSettings& settings, EmitterData* e, float dt);

    /// A particle slot to (re)initialise: appended below the emitter's limit and the effect's, reused at
    /// either per the kill type, or null.
    Particle* getNew(const ParticleSettings& settings, EmitterData* e);

    /// Spawns one particle into the emitter. @return false when getNew gave none (nothing happened).
    bool spawn(const ParticleSettings& settings, EmitterData* e);

    /// True when the emitter is drawn: not expired and holding particles.
    static bool isDrawn(const EmitterData& e);

    /// Appends the six vertices (triangles A-B-C, C-B-D) of every particle of the emitter, transformed by
    /// world and mapped from screen pixels to the clip space of the given viewport, as every other
    /// drawable maps them. Particles whose frame lies outside the sprite list use the nearest sprite; with
    /// no sprites nothing is appended.
    void buildVertices(const EmitterData& e, const math::Transform& world, const gr::Rect& viewport,
                       std::vector<VertexPTC>& out) const;

    /// Applies a parsed effect file: its sprites (appended, texture updated), its modes and the domains it
    /// names, then rebuilds the emitters. Keys applied before a failing key keep their values; the failure
    /// propagates and the emitters are not rebuilt. Without a lookup the sprites are skipped.
    void init(ParticleSettings& settings, const util::JSON& effect, SpriteLookup* lookup);

private:
    std::size_t m_liveParticles = 0; ///< of every emitter, counted by update and getNew
    bool m_warnedFull = false;       ///< the effect's particle limit was reported since the last reset
};

/// Builds one domain from an effect-file entry's type name and parameters.
/// @throws lang::Exception for an unknown type name, "NONE", or too few parameters.
math::Domain getDomain(const std::string& typeName, const util::JSON& parameters);

} // namespace fx
