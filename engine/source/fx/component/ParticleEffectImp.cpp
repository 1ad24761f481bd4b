/*
 * Simulates the emitters and particles of an effect and builds the triangles to draw them. A reset
 * samples a set of emitters from the settings; each update then removes expired particles, moves
 * the emitters, spawns new particles and advances the live ones. Values that change over a
 * particle's life are stored as a start value and a speed, so a step only adds. The count of live
 * particles is shared by the emitters of an effect and limits them together.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fx/ParticleEffectImp.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <limits>
#include <util/JSON.h>

namespace fx {

namespace {

// Settings and emitters hold angles in degrees, particles in radians; spawn converts between them.
constexpr float DEG_TO_RAD = 0.017453292f;

// 1 / life for a limited life; 0 for an unlimited one so the values stay at their start samples.
float inverseLife(float life) {
    return life > 0 ? 1.0f / life : 0.0f;
}

// The count must not be 0, as it is the divisor; callers check for an empty list first.
int randomIndex(std::size_t count) {
    return static_cast<int>(static_cast<unsigned>(std::rand()) % count);
}

/// The number of emitters a sample of "emitterAmount" asks for, truncated towards zero and kept within
/// 0 to MAX_EMITTERS.
int emitterCount(float amount) {
    constexpr int MAX = ParticleEffectImp::MAX_EMITTERS;
    // The range is tested before the cast because converting a float that does not fit an int is
    // undefined. 3.9 gives 3, and anything below 1, negative amounts included, gives 0.
    if (amount < 1)
        return 0;
    // MAX + 1 is the bound because truncation still brings a value such as MAX + 0.5 down to MAX,
    // without a warning.
    if (amount < MAX + 1)
        return static_cast<int>(amount);
    // NaN fails both comparisons above and so arrives here, where it becomes 0.
    const int count = std::isnan(amount) ? 0 : MAX;
    lang::log::log("ParticleEffect", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "emitterAmount %g is out of range: %d emitters are built", static_cast<double>(amount),
                   count);
    return count;
}

} // namespace

void ParticleEffectImp::reset(const ParticleSettings& s) {
    emitters.clear();
    m_liveParticles = 0;
    // Lets the warning about the particle limit appear again after a reset.
    m_warnedFull = false;
    const int n = emitterCount(s.emitterAmount.get().getRandomFloat());
    emitters.reserve(static_cast<std::size_t>(n));
    // These samples are drawn once and stay fixed for the emitter's life, unlike the rate, gravity
    // and particle settings, which are sampled again while it runs.
    for (int i = 0; i < n; ++i) {
        EmitterData e;
        e.radial = s.isRadial.get();
        e.position = s.emissionPosition.get().getRandomFloat2();
        e.velocity = s.emissionVelocity.get().getRandomFloat2();
        e.rotation = s.emissionRotation.get().getRandomFloat();
        e.rotationSpeed = s.emissionRotationSpeed.get().getRandomFloat();
        e.velocityFactor = s.emissionVelocityFactor.get().getRandomFloat();
        e.maxParticles = s.emissionMaxParticles.get().getRandomFloat();
        e.startTime = s.emissionStartTime.get().getRandomFloat();
        e.stopTime = s.emissionStopTime.get().getRandomFloat();
        e.lifeTime = s.emissionLifeTime.get().getRandomFloat();
        e.spriteFrameRate = s.spriteFrameRate.get().getRandomFloat();
        emitters.push_back(std::move(e));
    }
}

void ParticleEffectImp::update(const ParticleSettings& s, float dt) {
    // The particles of all emitters are counted before any of them is stepped, so that the first
    // emitter's spawns already respect what the later ones hold.
    m_liveParticles = 0;
    for (const EmitterData& e : emitters)
        m_liveParticles += e.particles.size();
    for (EmitterData& e : emitters) {
        e.time += dt;
        // Time runs on while the emitter waits, but it neither moves nor emits before its start
        // time.
        if (e.time < e.startTime)
            continue;
        // A negative life time means no end. A finished emitter is frozen, and isDrawn hides it by
        // the same test; its particles still count towards the shared limit.
        if (e.lifeTime >= 0 && e.time >= e.lifeTime)
            continue;
        const std::size_t before = e.particles.size();
        // Expired particles go first so that their places are free for this step's spawns. New
        // particles are then advanced with the others by the full dt.
        killOld(e.particles);
        m_liveParticles -= before - e.particles.size();
        updateEmitter(s, &e, dt);
        updateParticles(s, &e, dt);
    }
}

// Only a positive life time expires; zero or less lets a particle live until it is replaced or the
// effect is reset.
void ParticleEffectImp::killOld(std::vector<Particle>& particles) {
    particles.erase(std::remove_if(particles.begin(), particles.end(),
                                   [](const Particle& p) { return p.lifeTime > 0 && p.age >= p.lifeTime; }),
                    particles.end());
}

void ParticleEffectImp::updateEmitter(const ParticleSettings& s, EmitterData* e, float dt) {
    // Velocity changes before position, so the new velocity already acts in this step.
    e->velocity += s.emissionGravity.get().getRandomFloat2() * dt;
    e->rotation += e->rotationSpeed * dt;
    e->position += e->velocity * dt;
    // Past the stop time the emitter keeps moving but emits nothing; its live particles carry on.
    // A negative stop time means it never stops.
    if (e->stopTime >= 0 && e->time >= e->stopTime)
        return;
    // The fraction is carried over: a rate of 50 with dt 0.05 gives 2.5, so two particles appear
    // and 0.5 waits for the next step.
    float a = e->emitAccumulator + s.emissionRate.get().getRandomFloat() * dt;
    // Catches NaN as well as negative sums, so a negative rate cannot build up a debt that delays
    // later emission.
    if (!(a >= 0)) {
        e->emitAccumulator = 0;
        return;
    }
    // No step makes more attempts than the effect may hold particles.
    a = std::min({a, e->maxParticles, static_cast<float>(MAX_PARTICLES)});
    e->emitAccumulator = a;
    while (e->emitAccumulator >= 1) {
        if (!spawn(s, e)) {
            // Nothing changed, so the attempts left would find no particle either: they are used up at once
            // (the same fraction remains as when they are used up one by one).
            e->emitAccumulator -= std::floor(e->emitAccumulator);
            break;
        }
        e->emitAccumulator -= 1;
    }
}

// Fills a particle from fresh samples, or returns false when there is no place. The particle may
// be a live one being replaced, so every field has to be assigned here; one left out would keep
// its old value.
bool ParticleEffectImp::spawn(const ParticleSettings& s, EmitterData* e) {
    Particle* p = getNew(s, e);
    if (!p)
        return false;
    const float life = s.particleLifeTime.get().getRandomFloat();
    p->age = 0;
    p->lifeTime = life;
    const float inv = inverseLife(life);
    p->rotation = (e->rotation + s.particleSpriteRotation.get().getRandomFloat()) * DEG_TO_RAD;
    p->size = s.particleStartSize.get().getRandomFloat();
    // With life 2, start size 10 and end size 30 the speed is 0.5 * 20 = 10 per second, which
    // reaches 30 just as life ends.
    p->sizeSpeed = inv * (s.particleEndSize.get().getRandomFloat() - p->size);
    p->alpha = s.particleStartAlpha.get().getRandomFloat();
    p->alphaSpeed = inv * (s.particleEndAlpha.get().getRandomFloat() - p->alpha);
    p->color = s.particleStartColor.get().getRandomFloat3();
    const math::float3 endColor = s.particleEndColor.get().getRandomFloat3();
    p->colorSpeed = (endColor - p->color) * inv;
    const float s0 = s.particleSpriteStartRotationSpeed.get().getRandomFloat();
    const float s1 = s.particleSpriteEndRotationSpeed.get().getRandomFloat();
    p->rotationSpeed = s0 * DEG_TO_RAD;
    p->rotationAcceleration = inv * (s1 - s0) * DEG_TO_RAD;
    p->frame = 0;
    if (s.textureAnimation.get() == ParticleEffect::AnimType::RANDOM && !sprites.empty())
        p->frame = randomIndex(sprites.size());
    p->position = s.particleStartPosition.get().getRandomFloat2();
    // A radial emitter replaces the sampled angle with the direction of the position; at the
    // origin there is no direction and the angle is 0.
    if (e->radial) {
        const math::float2 n = math::normalize0(p->position + e->position);
        p->rotation = (n.x == 0 && n.y == 0) ? 0.0f : std::atan2(n.y, n.x);
    }
    // Turns the start offset with the emitter: at 90 degrees, (10, 0) becomes (0, 10).
    if (e->rotation != 0) {
        const float a = e->rotation * DEG_TO_RAD;
        const float c = std::cos(a), sn = std::sin(a);
        p->position = {p->position.x * c - p->position.y * sn, p->position.x * sn + p->position.y * c};
    }
    math::float2 t;
    // A turning emitter passes on its tangential speed. For offset (10, 0) at 90 degrees per
    // second, w is about 1.571 and t is (0, 15.7). This needs the offset from the emitter's
    // centre, so it comes before the emitter's position is added.
    if (e->rotationSpeed != 0) {
        const math::float2 n = math::normalize0(p->position);
        const float r = math::length(p->position);
        const float w = e->rotationSpeed * DEG_TO_RAD;
        t = {-w * r * n.y, w * r * n.x};
    }
    p->position += e->position;
    math::float2 v = s.particleStartVelocity.get().getRandomFloat2();
    if (e->radial)
        v = math::normalize0(p->position + e->position) * math::length(v);
    const math::float2 wind = s.particleWind.get().getRandomFloat2();
    // The factor scales only the motion inherited from the emitter. With emitter velocity (20, 0),
    // factor 0.5, own velocity (0, 30) and no spin or wind, the result is (10, 30).
    p->velocity = (t + e->velocity) * e->velocityFactor + v + wind;
    return true;
}

// Finds a place for a particle: a new one while both limits allow it, otherwise a live one chosen
// by the kill type, or null. The pointer goes into the emitter's vector and is valid only until
// that vector next changes.
Particle* ParticleEffectImp::getNew(const ParticleSettings& s, EmitterData* e) {
    const std::size_t count = e->particles.size();
    // The limit is a float: 2.5 still allows a third particle, since 2 is below it.
    if (static_cast<float>(count) < e->maxParticles) {
        if (m_liveParticles < MAX_PARTICLES) {
            ++m_liveParticles;
            e->particles.emplace_back();
            return &e->particles.back();
        }
        // Logged once per reset, as this can be reached many times in each step.
        if (!m_warnedFull) {
            m_warnedFull = true;
            lang::log::log("ParticleEffect", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "A particle effect reached its limit of %zu live particles", MAX_PARTICLES);
        }
    }
    switch (s.emissionLimitKill.get()) {
    case ParticleEffect::KillType::RANDOM:
        // With the shared limit used up by other emitters, this one may have no particles at all
        // to choose from.
        return count == 0 ? nullptr : &e->particles[static_cast<std::size_t>(randomIndex(count))];
    case ParticleEffect::KillType::OLDEST: {
        Particle* oldest = nullptr;
        for (Particle& p : e->particles) {
            // Particles of age 0 were spawned in this same step and are passed over, so a burst
            // does not overwrite itself. If no other is left, the result is null.
            if (p.age > 0 && (!oldest || p.age > oldest->age))
                oldest = &p;
        }
        return oldest;
    }
    default:
        return nullptr;
    }
}

void ParticleEffectImp::updateParticles(const ParticleSettings& s, EmitterData* e, float dt) {
    // Sampled once per step, so the emitter's particles share the same gravity.
    const math::float2 g = s.particleGravity.get().getRandomFloat2();
    // The time between frames. A rate of zero or less gives the largest float, so the frame
    // practically never changes and nothing is divided by zero.
    const float d = e->spriteFrameRate > std::numeric_limits<float>::min()
                        ? 1.0f / e->spriteFrameRate
                        : std::numeric_limits<float>::max();
    const int m = static_cast<int>(sprites.size());
    for (Particle& p : e->particles) {
        // True when this step reaches the next multiple of d. With d 0.1, age 0.28 and dt 0.03,
        // the remainder 0.08 + 0.03 passes 0.1. A step that spans several intervals still changes
        // the frame once.
        if (m > 0 && std::fmod(p.age, d) + dt >= d) {
            switch (s.textureAnimation.get()) {
            case ParticleEffect::AnimType::LOOP:
                p.frame = (p.frame + 1) % m;
                break;
            case ParticleEffect::AnimType::LIFE:
                // The frame follows the share of life that has passed: 8 sprites at age 1.5 of 3
                // give frame 4. The clamp keeps a share of 1 from indexing past the last sprite.
                if (p.lifeTime > 0)
                    p.frame =
                        std::clamp(static_cast<int>(static_cast<float>(m) * (p.age / p.lifeTime)), 0, m - 1);
                break;
            case ParticleEffect::AnimType::RANDOM:
                p.frame = randomIndex(sprites.size());
                break;
            }
        }
        p.age += dt;
        p.rotation += p.rotationSpeed * dt;
        p.size += p.sizeSpeed * dt;
        p.alpha += p.alphaSpeed * dt;
        p.color += p.colorSpeed * dt;
        p.rotationSpeed += p.rotationAcceleration * dt;
        // Position uses the velocity after gravity, whereas rotation above uses its speed from
        // before the acceleration.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
}

// An emitter past its stop time is still drawn while it has particles; only the end of its life
// hides it.
bool ParticleEffectImp::isDrawn(const EmitterData& e) {
    if (e.lifeTime >= 0 && e.time >= e.lifeTime)
        return false;
    return !e.particles.empty();
}

// Appends six vertices per particle to out without clearing it, already transformed to clip space.
void ParticleEffectImp::buildVertices(const EmitterData& e, const math::Transform& world,
                                      const gr::Rect& viewport, std::vector<VertexPTC>& out) const {
    if (sprites.empty())
        return;
    out.reserve(out.size() + e.particles.size() * 6);
    const int last = static_cast<int>(sprites.size()) - 1;
    for (const Particle& p : e.particles) {
        // The clamp keeps the index valid whatever frame the particle holds.
        const game::Sprite* sprite = sprites[static_cast<std::size_t>(std::clamp(p.frame, 0, last))].get();
        const float px = static_cast<float>(sprite->getPivotX());
        const float py = static_cast<float>(sprite->getPivotY());
        const float w = static_cast<float>(sprite->getWidth());
        const float h = static_cast<float>(sprite->getHeight());

        math::Transform t;
        // The two columns are the rotated axes scaled by the size, so size 1 shows the sprite at
        // its own pixel size.
        const math::float2 col0 =
            math::normalize0(math::float2(std::cos(p.rotation), std::sin(p.rotation))) * p.size;
        const math::float2 col1 =
            math::normalize0(math::float2(-std::sin(p.rotation), std::cos(p.rotation))) * p.size;
        t.matrix(0, 0) = col0.x;
        t.matrix(1, 0) = col0.y;
        t.matrix(0, 1) = col1.x;
        t.matrix(1, 1) = col1.y;
        t.setTranslation(p.position);
        // Particle positions are relative to the effect, so moving the entity carries the live
        // particles along.
        const math::Transform m = world.transform(t);
        const float a = m.matrix(0, 0), b = m.matrix(0, 1), c = m.matrix(1, 0), dd = m.matrix(1, 1);
        const float tx = m.matrix(0, 3), ty = m.matrix(1, 3);

        // Corners are relative to the pivot, in the order the texture coordinates are read in
        // below. A 32 by 16 sprite with pivot (16, 8) spans -16 to 16 and -8 to 8, and so turns
        // about its middle.
        const math::float2 corners[4] = {{-px, -py}, {w - px, -py}, {-px, h - py}, {w - px, h - py}};
        const math::float2* uv = sprite->textureCoordinates();
        VertexPTC v[4];
        for (int i = 0; i < 4; ++i) {
            const float X = a * corners[i].x + b * corners[i].y + tx;
            const float Y = c * corners[i].x + dd * corners[i].y + ty;
            const math::float3 clip = gr::RenderState2D::pixelToClip(X, Y, 0.5f, viewport);
            v[i] = VertexPTC{
                {p.color.x, p.color.y, p.color.z, p.alpha}, {uv[i].x, uv[i].y}, {clip.x, clip.y, clip.z}};
        }
        // The triangles 0-1-2 and 2-1-3 share the diagonal from 1 to 2 and wind the same way.
        out.push_back(v[0]);
        out.push_back(v[1]);
        out.push_back(v[2]);
        out.push_back(v[2]);
        out.push_back(v[1]);
        out.push_back(v[3]);
    }
}

} // namespace fx
