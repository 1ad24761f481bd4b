/*
 * Connects the particle simulation to the entity engine as a component. Setting the effectData
 * property loads a JSON file from the bundle, and init hands it to the simulation together with
 * the settings to fill. The settings are themselves the component's properties, and the simulation
 * reads them on every update, so a changed property also reaches a running effect. The particle
 * system's update message advances the simulation, and render turns each visible emitter into
 * triangles and sends them to the device.
 */
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/ResourceScope.h>
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectImp.h>
#include <fx/ParticleEffectSystem.h>
#include <gr/Context.h>
#include <gr/Rect.h>
#include <gr/Shader.h>
#include <gr/dev/Device.h>
#include <gr/dev/VertexFormat.h>
#include <io/BundleInputStream.h>
#include <lang/Log.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <math/float2x3.h>
#include <math/float4x4.h>

namespace fx {

namespace {

/// The sprites of a resource scope, by name.
class ScopeSprites : public SpriteLookup {
public:
    // Keeps only a reference, so the object must not outlive the scope; init creates it for the
    // length of one call.
    explicit ScopeSprites(ecs::ResourceScope& scope) : m_scope(scope) {}
    game::Sprite* getSprite(const std::string& name) override { return m_scope.getSprite(name); }

private:
    ecs::ResourceScope& m_scope;
};

/// Colour, texture coordinate and position of VertexPTC, as the device reads them.
gr::dev::VertexFormat vertexFormatPTC() {
    using Format = gr::dev::VertexFormat;
    Format format;
    // Offsets and stride come from the struct itself, so reordering its fields needs no change
    // here. The component counts 4, 2 and 3 do have to follow it.
    format.add(offsetof(VertexPTC, color), 4, Format::TYPE_FLOAT, Format::SEMANTIC_DIFFUSE, false);
    format.add(offsetof(VertexPTC, texCoord), 2, Format::TYPE_FLOAT, Format::SEMANTIC_TEXCOORD0, false);
    format.add(offsetof(VertexPTC, position), 3, Format::TYPE_FLOAT, Format::SEMANTIC_POSITION, false);
    format.stride = sizeof(VertexPTC);
    return format;
}

} // namespace

// The single table of the domain-valued settings: the constructor registers a property for each
// entry and domain() searches it. A new domain setting has to be entered here to be reachable by
// name. The table holds member pointers rather than addresses, so one static copy serves all
// instances.
const std::vector<ParticleEffect::Settings::DomainEntry>& ParticleEffect::Settings::domains() {
    static const std::vector<DomainEntry> entries{
        {"spriteFrameRate", &Settings::spriteFrameRate},
        {"emitterAmount", &Settings::emitterAmount},
        {"emissionRate", &Settings::emissionRate},
        {"emissionMaxParticles", &Settings::emissionMaxParticles},
        {"emissionStartTime", &Settings::emissionStartTime},
        {"emissionStopTime", &Settings::emissionStopTime},
        {"emissionLifeTime", &Settings::emissionLifeTime},
        {"emissionPosition", &Settings::emissionPosition},
        {"emissionVelocity", &Settings::emissionVelocity},
        {"emissionRotation", &Settings::emissionRotation},
        {"emissionRotationSpeed", &Settings::emissionRotationSpeed},
        {"emissionVelocityFactor", &Settings::emissionVelocityFactor},
        {"emissionGravity", &Settings::emissionGravity},
        {"emissionWind", &Settings::emissionWind},
        {"particleLifeTime", &Settings::particleLifeTime},
        {"particleStartPosition", &Settings::particleStartPosition},
        {"particleStartVelocity", &Settings::particleStartVelocity},
        {"particleStartSize", &Settings::particleStartSize},
        {"particleEndSize", &Settings::particleEndSize},
        {"particleStartAlpha", &Settings::particleStartAlpha},
        {"particleEndAlpha", &Settings::particleEndAlpha},
        {"particleStartColor", &Settings::particleStartColor},
        {"particleEndColor", &Settings::particleEndColor},
        {"particleSpriteRotation", &Settings::particleSpriteRotation},
        {"particleSpriteStartRotationSpeed", &Settings::particleSpriteStartRotationSpeed},
        {"particleSpriteEndRotationSpeed", &Settings::particleSpriteEndRotationSpeed},
        {"particleGravity", &Settings::particleGravity},
        {"particleWind", &Settings::particleWind},
    };
    return entries;
}

// Returns a pointer into this Settings object, or null for a name that is not in the table. The
// match is exact, including case.
lang::Property<math::Domain>* ParticleEffect::Settings::domain(const std::string& name) {
    for (const DomainEntry& entry : domains()) {
        if (name == entry.name) {
            return &(this->*entry.member);
        }
    }
    return nullptr;
}

ParticleEffect::ParticleEffect() : m_imp(new ParticleEffectImp) {
    // The handler makes an assignment to this property load the named file.
    registerProperty("effectData", m_effectData, std::string(),
                     lang::Property<std::string>::Handler(this, &ParticleEffect::effectDataSet));
    registerProperty("shaderName", m_settings.shaderName);
    registerProperty("textureAnimation", m_settings.textureAnimation);
    registerProperty("emissionLimitKill", m_settings.emissionLimitKill);
    registerProperty("isRadial", m_settings.isRadial);
    // The names in the table double as property names, so they match the keys of an effect file.
    for (const Settings::DomainEntry& entry : Settings::domains()) {
        registerProperty(entry.name, m_settings.*entry.member);
    }
    registerToSystem(ParticleEffectSystem::TYPE);
    registerToSystem(ecs::GraphicsSystem::TYPE);
    registerHandler(ParticleEffectSystem::UPDATE, {this, &ParticleEffect::update});
}

ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::onAttach() {
    setShaderName("ptc");
}

// Discards the emitters with their particles and samples new ones from the present settings.
void ParticleEffect::reset() {
    m_imp->reset(m_settings);
}

void ParticleEffect::update(float dt) {
    m_imp->update(m_settings, dt);
}

// Without a scope the effect is still set up, but no sprite can be found, so nothing of it will be
// drawn.
void ParticleEffect::init(const util::JSON& effect, ecs::ResourceScope* scope) {
    if (scope) {
        ScopeSprites sprites(*scope);
        m_imp->init(m_settings, effect, &sprites);
        return;
    }
    // The warning is given only when the file really names sprites. The has checks come first so
    // that the getters run only on entries of the right kind.
    if (effect.hasString("type") && effect.getString("type") == "ParticleEffect" &&
        effect.hasArray("sprites") && !effect.getArray("sprites").empty()) {
        lang::log::log("ParticleEffect", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No resource scope for the sprites of \"%s\": they are skipped",
                       m_effectData.get().c_str());
    }
    m_imp->init(m_settings, effect, nullptr);
}

void ParticleEffect::effectDataSet(lang::Property<std::string>& property, const std::string&) {
    const std::string path = property.get();
    // An empty path leaves the current effect as it is.
    if (path.empty()) {
        return;
    }
    ecs::ResourceScope* scope = ecs::ResourceScope::findNearest(getEntity());
    util::JSON effect;
    {
        // The inner block closes the stream as soon as the JSON is parsed, before init starts
        // looking up sprites.
        io::BundleInputStream stream(path, io::BundleInputStream::READMODE_DEFAULT);
        effect = util::toJSON(stream);
    }
    static_cast<void>(effect.getString("type"));
    static_cast<void>(effect.getString("name"));
    init(effect, scope);
}

void ParticleEffect::render(gr::Context& context, const math::Transform& world) {
    if (!visible()) {
        return;
    }
    // The particles go straight to the device rather than through the context, so what the context
    // has gathered must be drawn first to keep the drawing order.
    context.flush();
    const gr::Rect& viewport = context.viewport();
    const float width = static_cast<float>(viewport.right - viewport.left);
    const float height = static_cast<float>(viewport.bottom - viewport.top);
    gr::Shader* shader = this->shader();
    gr::dev::Device* device = context.device();
    // Written as !(width > 0) so that an empty or inverted viewport ends the drawing here, before
    // pixels are converted to clip coordinates.
    if (!shader || !device || !(width > 0) || !(height > 0)) {
        return;
    }

    // buildVertices already applies the world transform to each corner, so the shader gets the
    // identity as its world matrix; passing world here as well would hand it the same transform
    // twice.
    const math::float4x4 identity;
    shader->begin();
    shader->setMatrix(gr::Shader::WORLDTM, identity);
    shader->setMatrix(gr::Shader::VIEWTM, context.viewTransform());
    shader->setMatrix(gr::Shader::PROJTM, context.projectionTransform());
    shader->setMatrix(gr::Shader::TOTALTM,
                      context.projectionTransform() * context.viewTransform() * identity);
    // One texture serves the whole effect, so the sprites of an effect have to lie on the same
    // image.
    shader->setTexture("BASEMAP", m_imp->texture.get());
    shader->beginPass(0);
    device->setShader(shader);

    // The layout is the same for every effect and is built once, at the first drawing.
    static const gr::dev::VertexFormat format = vertexFormatPTC();
    for (const EmitterData& emitter : m_imp->emitters) {
        if (!ParticleEffectImp::isDrawn(emitter)) {
            continue;
        }
        // The buffer is a member so that its memory is reused: clear keeps the capacity from one
        // emitter and frame to the next.
        m_vertices.clear();
        m_imp->buildVertices(emitter, world, viewport, m_vertices);
        // This happens when the effect has no sprites, even though the emitter has live particles.
        if (m_vertices.empty()) {
            continue;
        }
        // The count is in triangles, not vertices: 10 particles give 60 vertices and therefore 20
        // triangles.
        device->draw(gr::dev::Device::PRIMITIVE_TRIANGLES, static_cast<unsigned>(m_vertices.size() / 3),
                     format, reinterpret_cast<unsigned*>(m_vertices.data()), nullptr);
    }

    shader->endPass();
    shader->end();
}

// The box follows from the entity's transform alone and ignores where the particles are. Without
// an entity neither output is written, so the caller has to initialise found.
void ParticleEffect::getOBB2D(math::OBB2D* box, bool* found) const {
    const ecs::Entity* entity = getEntity();
    if (!entity) {
        return;
    }
    const math::Transform& m = entity->getWorldTransform();
    // The world map applied after a translation by (0.5, 0.5): the unit square centred on its middle.
    math::float2x3 frame;
    for (int row = 0; row < 2; ++row) {
        frame(row, 0) = m.matrix(row, 0);
        frame(row, 1) = m.matrix(row, 1);
        // For a matrix that scales x by 2 and moves by 10, this gives 10 + 0.5 * (2 + 0) = 11, the
        // middle of the span from 10 to 12.
        frame(row, 2) = m.matrix(row, 3) + 0.5f * (m.matrix(row, 0) + m.matrix(row, 1));
    }
    *box = math::OBB2D(frame, math::float2(0.5f, 0.5f));
    *found = true;
}

} // namespace fx
