#pragma once

#include <cstdint>
#include <ecs/Renderable.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyType.h>
#include <lang/Ptr.h>
#include <math/Domain.h>
#include <string>
#include <util/JSON.h>
#include <util/JSONAccessors.h>
#include <vector>

namespace ecs {
class ResourceScope;
}
namespace gr {
class Context;
}
namespace math {
class OBB2D;
struct Transform;
} // namespace math

namespace fx {

class ParticleEffectImp;
struct VertexPTC;

/// The particle-effect component: emitters that spawn, move and draw 2D sprite particles.
///
/// Everything it does is steered by observable properties, which scene data or code set one by one, or all
/// at once by naming an effect file in "effectData":
/// - "effectData" (std::string): bundle path of an effect file. Setting it while attached, and attaching,
///   reads the file: its sprites are looked up in the nearest ecs::ResourceScope and appended to the
///   effect's sprites, the properties it names are set, and the emitters are rebuilt. An empty path loads
///   nothing.
/// - "shaderName" (std::string): kept from the effect file; particles are always drawn with the
///   renderable's "shader", which attaching sets to "ptc".
/// - "textureAnimation" (AnimType, LIFE), "emissionLimitKill" (KillType, NONE), "isRadial" (bool, false).
/// - 28 sampling domains (math::Domain, see Settings), read when the emitters are rebuilt (reset), at every
///   update or at every spawn.
///
/// However large the values, an effect builds at most ParticleEffectImp::MAX_EMITTERS emitters and keeps at
/// most ParticleEffectImp::MAX_PARTICLES particles alive, logging a WARNING when it cuts either.
///
/// The component joins fx::ParticleEffectSystem, which advances it every logic pass through
/// fx::ParticleEffectSystem::UPDATE, and ecs::GraphicsSystem, whose cameras draw it. Created by name as
/// "fx::ParticleEffect". Main thread only.
///
/// ```
/// lang::Ptr<fx::ParticleEffect> splash = new fx::ParticleEffect;
/// child->addComponent(splash.get());
/// splash->getProperty<std::string>("effectData").set("data/particles/scoresplash.json");
/// ...
/// math::Domain stop;
/// stop.setConstant(1.5f);
/// splash->getProperty<math::Domain>("emissionStopTime").set(stop);
/// splash->reset();
/// ```
class ParticleEffect : public ecs::Renderable {
    ZELMAR_PROPERTY_TABLE(ecs::Renderable)
public:
    static inline const ecs::TypeIdentifier TYPE{"fx::ParticleEffect"};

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

    /// The properties that steer the simulation, with their defaults: the component's own property members
    /// (the component registers each under its name), which the simulation reads in place. Angles in
    /// degrees, times in seconds, speeds per second. A CONSTANT domain c gives (c, 0) as a 2D value and
    /// (c, 0, 0) as a 3D one.
    struct Settings {
        using Domain = math::Domain;

        lang::Property<std::string> shaderName;
        lang::Property<AnimType> textureAnimation{AnimType::LIFE};
        lang::Property<KillType> emissionLimitKill{KillType::NONE};
        lang::Property<bool> isRadial{false};

        /// Frames per second; 0 or less: frames stay
        lang::Property<math::Domain> spriteFrameRate{Domain::constant(0)};
        /// Emitters, truncated towards zero
        lang::Property<math::Domain> emitterAmount{Domain::constant(1)};
        /// Particles per second, every update
        lang::Property<math::Domain> emissionRate{Domain::constant(0)};
        /// An emitter's particle limit
        lang::Property<math::Domain> emissionMaxParticles{Domain::constant(0)};
        /// Idle before
        lang::Property<math::Domain> emissionStartTime{Domain::constant(0)};
        /// No emission from; negative: never
        lang::Property<math::Domain> emissionStopTime{Domain::constant(-1)};
        /// Expired from; negative: never
        lang::Property<math::Domain> emissionLifeTime{Domain::constant(-1)};
        /// 2D
        lang::Property<math::Domain> emissionPosition{Domain::constant(0)};
        /// 2D
        lang::Property<math::Domain> emissionVelocity{Domain::constant(0)};
        /// Degrees
        lang::Property<math::Domain> emissionRotation{Domain::constant(0)};
        /// Degrees per second
        lang::Property<math::Domain> emissionRotationSpeed{Domain::constant(0)};
        /// On the velocity particles inherit
        lang::Property<math::Domain> emissionVelocityFactor{Domain::constant(1)};
        /// 2D, every update
        lang::Property<math::Domain> emissionGravity{Domain::constant(0)};
        /// Kept, not simulated
        lang::Property<math::Domain> emissionWind{Domain::constant(0)};
        /// 0 or less: unlimited
        lang::Property<math::Domain> particleLifeTime{Domain::constant(-1)};
        /// 2D offset from the emitter
        lang::Property<math::Domain> particleStartPosition{Domain::constant(0)};
        /// 2D
        lang::Property<math::Domain> particleStartVelocity{Domain::constant(0)};
        lang::Property<math::Domain> particleStartSize{Domain::constant(1)};
        lang::Property<math::Domain> particleEndSize{Domain::constant(1)};
        lang::Property<math::Domain> particleStartAlpha{Domain::constant(1)};
        lang::Property<math::Domain> particleEndAlpha{Domain::constant(1)};
        /// 3D
        lang::Property<math::Domain> particleStartColor{Domain::constant(1)};
        /// 3D
        lang::Property<math::Domain> particleEndColor{Domain::constant(1)};
        lang::Property<math::Domain> particleSpriteRotation{Domain::constant(0)};
        lang::Property<math::Domain> particleSpriteStartRotationSpeed{Domain::constant(0)};
        lang::Property<math::Domain> particleSpriteEndRotationSpeed{Domain::constant(0)};
        /// 2D, every update
        lang::Property<math::Domain> particleGravity{Domain::constant(0)};
        /// 2D, added to every new particle
        lang::Property<math::Domain> particleWind{Domain::constant(0)};

        /// A domain property's name and member.
        struct DomainEntry {
            const char* name;
            lang::Property<math::Domain> Settings::*member;
        };
        /// The 28 domain properties, in declaration order.
        static const std::vector<DomainEntry>& domains();

        /// The domain property of the given name, or null for a name that is not a domain property.
        lang::Property<math::Domain>* domain(const std::string& name);
    };

    /// Every property at its default, no emitters, no sprites.
    ParticleEffect();
    ~ParticleEffect() override;

    lang::Identifier type() const override { return TYPE; }

    /// Sets the inherited "shader" to "ptc": particles are drawn with it whatever "shaderName" holds.
    void onAttach() override;

    /// Draws every live emitter's particles through the context's device, one draw per emitter, after
    /// flushing the 2D batch. Draws nothing, and flushes nothing, while "visible" is false; without a
    /// shader or a device it only flushes.
    void render(gr::Context& context, const math::Transform& world) override;

    /// The unit square of the entity's local space mapped to world space, whatever the particles do; sets
    /// `*found`. Leaves both untouched while the component is on no entity.
    void getOBB2D(math::OBB2D* box, bool* found) const override;

    /// Rebuilds the emitters from the current properties; every particle goes. Callers use it after
    /// changing emitter-level properties such as "emissionStopTime".
    void reset();

    /// One simulation step of dt seconds; the system's UPDATE event runs it.
    void update(float dt);

    /// Applies a parsed effect file: its sprites (looked up in `scope`, appended), the properties it names,
    /// then reset(). Without a scope the file's sprites are skipped (logged).
    /// @throws util::JSON::JSONException or lang::Exception for a malformed file; the keys applied before
    ///         the fault keep their values and the emitters are not rebuilt.
    void init(const util::JSON& effect, ecs::ResourceScope* scope);

    /// The properties that steer the simulation.
    Settings& settings() { return m_settings; }
    const Settings& settings() const { return m_settings; }

    /// The moving state: sprites, emitters and particles.
    ParticleEffectImp& state() const { return *m_imp; }

    const std::string& effectData() const { return m_effectData.get(); }
    /// Names the effect file; on an attached component a different path loads it at once.
    void setEffectData(const std::string& path) { m_effectData.set(path); }

protected:
    /// The change handler of "effectData": reads the file it names from the bundle, checks its "type" and
    /// "name" and applies it (init) with the nearest resource scope. An empty path loads nothing.
    /// @throws io::IOException, util::JSON::JSONException, lang::Exception as the file's faults.
    void effectDataSet(lang::Property<std::string>& property, const std::string& previous);

private:
    lang::Property<std::string> m_effectData;
    Settings m_settings;
    lang::Ptr<ParticleEffectImp> m_imp;
    std::vector<VertexPTC> m_vertices; // one emitter's vertices, reused from draw to draw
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
