/*
 * Checks the particle simulation from emission to vertices. Many tests build an emitter by hand
 * and call single steps such as spawn, updateParticles, killOld or buildVertices on it, while
 * others go through reset, which makes emitters from the settings, and then update, which advances
 * them all. Settings are mostly constant domains, so expected counts and positions can be worked
 * out on paper. Random kills and frames draw from the standard generator, whose state is shared by
 * the whole process, so the test that compares two runs seeds it before each.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fx/ParticleEffectImp.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <limits>
#include <support/LogCapture.h>
#include <vector>

namespace {

using fx::EmitterData;
using fx::Particle;
using fx::ParticleEffect;
using fx::ParticleEffectImp;
using fx::ParticleSettings;

// Keeps nothing itself: the sprites live in the sprite list of the imp they are added to.
struct Sprites {
    // The defaults put the pivot (5, 10) in the middle of a 10 by 20 sprite, so a particle's
    // position is the centre of its box.
    void addTo(ParticleEffectImp& imp, int count, int w = 10, int h = 20, int px = 5, int py = 10) {
        for (int i = 0; i < count; ++i)
            imp.sprites.push_back(
                new game::Sprite(nullptr, "s", 0, 0, w, h, px, py, game::Sprite::ROTATION_NONE));
    }
};

// A stop time and a life time of -1 mean no limit, so such an emitter goes on emitting until
// maxParticles is reached. Tests that need a limit overwrite the field afterwards.
EmitterData emitter(float maxParticles) {
    EmitterData e;
    e.maxParticles = maxParticles;
    e.stopTime = -1;
    e.lifeTime = -1;
    e.velocityFactor = 1;
    return e;
}

TEST(ParticleEmitterTest, EmissionFollowsRateLimitAndCarry) {
    struct Case {
        const char* name;
        float rate;
        float limit;
        // Particles already in the emitter before the step; they use up part of the limit.
        int alive;
        float dt;
        std::size_t expectedCount;
        // The fraction of a particle left in emitAccumulator after the step.
        float expectedCarry;
    };
    // 10 per second over 0.25 s is 2.5, so 2 are spawned and 0.5 is carried. With 3 alive and a
    // limit of 5 there is room for 2 of the 100 due, and the surplus is dropped rather than
    // carried. A limit of 2.5 gives 2 particles and leaves 0.5.
    const Case cases[] = {
        {"fraction carried", 10, 100, 0, 0.25f, 2, 0.5f},
        {"limit with NONE", 100, 5, 3, 1.0f, 5, 0.0f},
        {"negative rate", -10, 100, 0, 1.0f, 0, 0.0f},
        {"fractional limit admits one more", 100, 2.5f, 0, 1.0f, 2, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSettings s;
        s.emissionRate.set(math::Domain::constant(c.rate));
        ParticleEffectImp imp;
        EmitterData e = emitter(c.limit);
        e.particles.resize(static_cast<std::size_t>(c.alive));
        imp.updateEmitter(s, &e, c.dt);
        EXPECT_EQ(e.particles.size(), c.expectedCount);
        EXPECT_FLOAT_EQ(e.emitAccumulator, c.expectedCarry);
    }
}

TEST(ParticleEmitterTest, EmitterAmountIsTruncatedAndKeptInRange) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float amount;
        std::size_t expected;
        bool warned;
    };
    // The fraction is cut off before the upper bound is tested: 1024.9 becomes 1024 without a
    // warning, 1025 is cut to 1024 with one. Amounts below zero, even minus infinity, quietly give
    // 0, while NaN gives 0 with a warning. Converting 1e30 or NaN straight to an integer is
    // undefined in C++, so the range must be settled before the conversion.
    const Case cases[] = {
        {2.9f, 2, false},       {0.5f, 0, false},      {-3.0f, 0, false},
        {1.0f, 1, false},       {-1e30f, 0, false},    {-inf, 0, false},
        {1024.9f, 1024, false}, {1025.0f, 1024, true}, {2e7f, 1024, true},
        {1e30f, 1024, true},    {inf, 1024, true},     {std::numeric_limits<float>::quiet_NaN(), 0, true},
    };
    for (const Case& c : cases) {
        ParticleSettings s;
        s.emitterAmount.set(math::Domain::constant(c.amount));
        ParticleEffectImp imp;
        // Has to exist before reset runs, as that is the call expected to log.
        support::LogCapture log;
        imp.reset(s);
        EXPECT_EQ(imp.emitters.size(), c.expected) << c.amount;
        int warnings = 0;
        for (const lang::log::Event& record : log.records)
            warnings += record.priority == lang::log::PRIORITY_WARNING && record.tag == "ParticleEffect";
        EXPECT_EQ(warnings, c.warned ? 1 : 0) << c.amount;
    }
}

TEST(ParticleEmitterTest, AnEffectKeepsAtMostItsParticleLimit) {
    struct Case {
        float emitters;
        float limit;
        std::size_t expected; // after each of two steps
    };
    // Two emitters of 100 stay below the effect's limit and fill up to 200. Three of 30000 would
    // make 90000, so the total stops at 65536, however the particles are spread over the emitters.
    const Case cases[] = {
        {2, 100, 200},
        {3, 30000, ParticleEffectImp::MAX_PARTICLES},
        {1, 1e9f, ParticleEffectImp::MAX_PARTICLES},
        {1024, 1e9f, ParticleEffectImp::MAX_PARTICLES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emitters);
        ParticleSettings s;
        s.emitterAmount.set(math::Domain::constant(c.emitters));
        s.emissionMaxParticles.set(math::Domain::constant(c.limit));
        // A rate this high fills the emitters in the first step, so the second one starts with the
        // effect already full.
        s.emissionRate.set(math::Domain::constant(1e9f));
        ParticleEffectImp imp;
        imp.reset(s);
        support::LogCapture log;
        for (int step = 0; step < 2; ++step) {
            imp.update(s, 1.0f);
            std::size_t live = 0;
            for (const EmitterData& e : imp.emitters)
                live += e.particles.size();
            EXPECT_EQ(live, c.expected);
        }
        // Both steps run against the limit, yet a single warning is expected: it is not repeated
        // on each step.
        const bool full = c.expected == ParticleEffectImp::MAX_PARTICLES;
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "ParticleEffect",
                            "A particle effect reached its limit of 65536 live particles"),
                  full ? 1 : 0);
    }
}

TEST(ParticleEmitterTest, KillTypesAtTheLimit) {
    ParticleSettings s;
    ParticleEffectImp imp;

    // Spawns 4 and 5 find the emitter full and, with every age still 0, no particle to replace, so
    // they add nothing.
    s.emissionLimitKill.set(ParticleEffect::KillType::OLDEST);
    EmitterData e = emitter(3);
    for (int i = 0; i < 5; ++i)
        imp.spawn(s, &e);
    EXPECT_EQ(e.particles.size(), 3u);
    EXPECT_EQ(imp.getNew(s, &e), nullptr) << "all ages are 0: nothing to reuse";

    // Particles 1 and 2 tie at age 3; the lower index wins.
    e.particles[0].age = 1;
    e.particles[1].age = 3;
    e.particles[2].age = 3;
    EXPECT_EQ(imp.getNew(s, &e), &e.particles[1]) << "the first of the oldest";

    s.emissionLimitKill.set(ParticleEffect::KillType::RANDOM);
    // The start position marks a restarted particle: its x becomes 7.
    s.particleStartPosition.set(math::Domain::constant(7));
    Particle* reused = imp.getNew(s, &e);
    ASSERT_NE(reused, nullptr);
    // The getNew call above may already have touched one particle, so all three are set back to
    // age 5 at the origin. After the spawn, only a particle it restarted can have both age 0 and x
    // 7.
    e.particles[0].age = e.particles[1].age = e.particles[2].age = 5;
    e.particles[0].position = e.particles[1].position = e.particles[2].position = {};
    imp.spawn(s, &e);
    EXPECT_EQ(e.particles.size(), 3u);
    int restarted = 0;
    for (const Particle& p : e.particles)
        restarted += (p.age == 0 && p.position.x == 7) ? 1 : 0;
    EXPECT_EQ(restarted, 1);

    // With a limit of 0 there is neither room for a new particle nor one to pick at random.
    EmitterData empty = emitter(0);
    EXPECT_EQ(imp.getNew(s, &empty), nullptr);
}

TEST(ParticleEmitterTest, FrameAnimation) {
    struct Case {
        const char* name;
        ParticleEffect::AnimType anim;
        int sprites;
        float life;
        float age;
        float frameRate;
        int frame;
        int expected;
    };
    // LIFE picks the frame from the share of life used: age 1 of 2 s over 4 sprites gives 2, and
    // counting the 0.1 s step gives 2.2, still frame 2. LOOP moves 10 * 0.1 = 1 frame on, from 3
    // to 4, which wraps to 0. Age 3 with a life of 1 would lie far past the last sprite and is
    // held at 3. Without sprites the frame stays 0, and without a limited life there is no share
    // to compute, so frame 1 is kept.
    const Case cases[] = {
        {"LIFE at half life", ParticleEffect::AnimType::LIFE, 4, 2.0f, 1.0f, 10, 0, 2},
        {"LOOP wraps", ParticleEffect::AnimType::LOOP, 4, 2.0f, 1.0f, 10, 3, 0},
        {"frame rate 0 never steps", ParticleEffect::AnimType::LOOP, 4, 2.0f, 1.0f, 0, 1, 1},
        {"LOOP without sprites", ParticleEffect::AnimType::LOOP, 0, 2.0f, 1.0f, 10, 0, 0},
        {"RANDOM without sprites", ParticleEffect::AnimType::RANDOM, 0, 2.0f, 1.0f, 10, 0, 0},
        {"LIFE with unlimited life", ParticleEffect::AnimType::LIFE, 4, -1.0f, 1.0f, 10, 1, 1},
        {"LIFE past its end is clamped", ParticleEffect::AnimType::LIFE, 4, 1.0f, 3.0f, 10, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSettings s;
        s.textureAnimation.set(c.anim);
        ParticleEffectImp imp;
        Sprites owned;
        owned.addTo(imp, c.sprites);
        EmitterData e = emitter(10);
        // The frame rate is read from the emitter, which is hand-built here and so does not get it
        // from the settings.
        e.spriteFrameRate = c.frameRate;
        Particle p;
        p.lifeTime = c.life;
        p.age = c.age;
        p.frame = c.frame;
        e.particles.push_back(p);
        imp.updateParticles(s, &e, 0.1f);
        EXPECT_EQ(e.particles[0].frame, c.expected);
    }
}

// The share age / life has no meaning for a life of -1 or 0, and dividing by 0 could put NaN into
// the particle. Size and alpha must therefore stay at 2 and 1 for all 5 seconds instead of moving
// towards 4 and 0.
TEST(ParticleEmitterTest, UnlimitedOrZeroLifeKeepsStartValues) {
    for (float life : {-1.0f, 0.0f}) {
        SCOPED_TRACE(life);
        ParticleSettings s;
        s.particleLifeTime.set(math::Domain::constant(life));
        s.particleStartSize.set(math::Domain::constant(2));
        s.particleEndSize.set(math::Domain::constant(4));
        s.particleStartAlpha.set(math::Domain::constant(1));
        s.particleEndAlpha.set(math::Domain::constant(0));
        ParticleEffectImp imp;
        EmitterData e = emitter(1);
        imp.spawn(s, &e);
        for (int i = 0; i < 10; ++i)
            imp.updateParticles(s, &e, 0.5f);
        // Removal is a separate step: updateParticles ages particles but leaves expired ones in
        // the list.
        ParticleEffectImp::killOld(e.particles);
        ASSERT_EQ(e.particles.size(), 1u) << "an unlimited particle never dies";
        const Particle& p = e.particles[0];
        EXPECT_FLOAT_EQ(p.size, 2);
        EXPECT_FLOAT_EQ(p.alpha, 1);
        EXPECT_FLOAT_EQ(p.color.x, 1);
        EXPECT_FALSE(std::isnan(p.rotationSpeed));
    }
}

// After 1 s of 2 the size is halfway from 1 to 3, which is 2. After the second step the age equals
// the life time, and that already counts as dead for killOld.
TEST(ParticleEmitterTest, LimitedLifeRunsFromStartToEnd) {
    ParticleSettings s;
    s.particleLifeTime.set(math::Domain::constant(2));
    s.particleStartSize.set(math::Domain::constant(1));
    s.particleEndSize.set(math::Domain::constant(3));
    ParticleEffectImp imp;
    EmitterData e = emitter(1);
    imp.spawn(s, &e);
    imp.updateParticles(s, &e, 1.0f);
    EXPECT_FLOAT_EQ(e.particles[0].size, 2);
    imp.updateParticles(s, &e, 1.0f);
    ParticleEffectImp::killOld(e.particles);
    EXPECT_TRUE(e.particles.empty());
}

TEST(ParticleEmitterTest, EmitterTiming) {
    ParticleSettings s;
    s.emissionRate.set(math::Domain::constant(10));
    // Particles never die here, so the counts below change through emission alone.
    s.particleLifeTime.set(math::Domain::constant(-1));
    ParticleEffectImp imp;
    EmitterData late = emitter(1000);
    late.startTime = 2;
    EmitterData early = emitter(1000);
    EmitterData shortLived = emitter(1000);
    shortLived.lifeTime = 1;
    EmitterData stopping = emitter(1000);
    stopping.stopTime = 1;
    stopping.velocity = {10, 0};
    // The list holds copies, so results are read from imp.emitters by index: 0 late, 1 early, 2
    // short-lived, 3 stopping.
    imp.emitters = {late, early, shortLived, stopping};

    // Each step of 0.5 s at 10 per second is worth 5 particles. The step that ends at 1 s already
    // finds the short-lived emitter expired and the stopping one stopped, so both keep the 5 from
    // this first step.
    imp.update(s, 0.5f);
    EXPECT_TRUE(imp.emitters[0].particles.empty()) << "idle before its start time";
    EXPECT_EQ(imp.emitters[1].particles.size(), 5u);
    for (int i = 0; i < 2; ++i)
        imp.update(s, 0.5f);
    EXPECT_EQ(imp.emitters[0].particles.size(), 0u) << "still idle at 1.5 s";
    imp.update(s, 0.5f);
    EXPECT_EQ(imp.emitters[0].particles.size(), 5u) << "emits from the step that reaches 2 s";
    imp.update(s, 0.5f);

    EXPECT_EQ(imp.emitters[2].particles.size(), 5u) << "expired at 1 s, kept but not advanced";
    EXPECT_FALSE(ParticleEffectImp::isDrawn(imp.emitters[2]));
    EXPECT_TRUE(ParticleEffectImp::isDrawn(imp.emitters[1]));

    const EmitterData& stopped = imp.emitters[3];
    EXPECT_EQ(stopped.particles.size(), 5u) << "no emission from its stop time on";
    // Five steps of 0.5 s at speed 10 give 25. The first particle's age of 2.5 s shows that a
    // particle is also aged in the step that spawns it.
    EXPECT_FLOAT_EQ(stopped.position.x, 25) << "a stopped emitter keeps moving";
    EXPECT_FLOAT_EQ(stopped.particles[0].age, 2.5f) << "and its particles keep ageing";
}

// The start velocity of 3 along x is turned to point away from the emitter's origin, and the
// rotation follows the same direction. A particle starting exactly at the origin has no outward
// direction, so its velocity and rotation are 0.
TEST(ParticleEmitterTest, RadialParticlesFaceOutwards) {
    const std::pair<math::float2, float> cases[] = {
        {{1, 0}, 0.0f}, {{0, 1}, 1.5707964f}, {{-1, 0}, 3.1415927f}, {{0, -1}, -1.5707964f}, {{0, 0}, 0.0f},
    };
    for (const auto& [start, angle] : cases) {
        ParticleSettings s;
        s.isRadial.set(true);
        math::Domain pos;
        pos.setPoint2D(start * 10);
        s.particleStartPosition.set(pos);
        s.particleStartVelocity.set(math::Domain::constant(3));
        ParticleEffectImp imp;
        EmitterData e = emitter(1);
        // Set on the emitter as well as in the settings, because this one is not made by reset.
        e.radial = true;
        imp.spawn(s, &e);
        const Particle& p = e.particles[0];
        // The remainder brings the difference into the range from -pi to pi, so angles a full turn
        // apart, such as pi and -pi, count as equal.
        EXPECT_NEAR(std::fabs(std::remainder(p.rotation - angle, 6.2831853f)), 0.0f, 1e-5f)
            << start.x << "," << start.y;
        EXPECT_NEAR(p.velocity.x, 3 * start.x, 1e-5f);
        EXPECT_NEAR(p.velocity.y, 3 * start.y, 1e-5f);
    }
}

TEST(ParticleEmitterTest, VerticesOfThreeParticles) {
    ParticleEffectImp imp;
    Sprites owned;
    owned.addTo(imp, 1);
    EmitterData e = emitter(3);
    e.particles.resize(3);
    for (Particle& p : e.particles)
        p.size = 1;
    std::vector<fx::VertexPTC> out;
    imp.buildVertices(e, math::Transform(), gr::Rect(320, 480), out);
    // Each particle is a box of two triangles with no shared vertices: 3 * 6 = 18.
    EXPECT_EQ(out.size(), 18u);
}

// Size 2 makes the 10 by 20 sprite 20 by 40, and the quarter turn swaps the sides to 40 by 20.
// Around the centre (100, 50) that covers x from 80 to 120 and y from 40 to 60.
TEST(ParticleEmitterTest, RotatedScaledParticleCoversItsBox) {
    ParticleEffectImp imp;
    Sprites owned;
    owned.addTo(imp, 1, 10, 20, 5, 10);
    EmitterData e = emitter(1);
    Particle p;
    p.size = 2;
    p.rotation = 1.5707964f;
    p.position = {100, 50};
    p.color = {1, 0, 0};
    p.alpha = 1;
    p.frame = 7; // outside the sprite list: drawn with the last sprite
    e.particles.push_back(p);
    std::vector<fx::VertexPTC> out;
    const float w = 320, h = 480;
    imp.buildVertices(e, math::Transform(), gr::Rect(320, 480), out);
    ASSERT_EQ(out.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const fx::VertexPTC& v : out) {
        // Undoes the mapping to clip space: -1 to 1 becomes 0 to 320 in x, and y is flipped as
        // well, so 1 is the top row.
        const float x = (v.position[0] + 1) * w / 2;
        const float y = (1 - v.position[1]) * h / 2;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        EXPECT_FLOAT_EQ(v.position[2], 0.5f);
        EXPECT_FLOAT_EQ(v.color[0], 1);
    }
    EXPECT_NEAR(minX, 80, 1e-3);
    EXPECT_NEAR(maxX, 120, 1e-3);
    EXPECT_NEAR(minY, 40, 1e-3);
    EXPECT_NEAR(maxY, 60, 1e-3);
}

// With the pivot at (0, 0) the first vertex lies exactly on the particle's position. The centre of
// the second viewport is ((100 + 420) / 2, (50 + 530) / 2) = (260, 290), so the mapping must
// subtract the left and top edges and not just divide by the size.
TEST(ParticleEmitterTest, CentreOfViewportIsClipOrigin) {
    struct Case {
        gr::Rect viewport;
        math::float2 centre;
    };
    // The second viewport lies away from the screen's corner, as a camera's viewport may.
    const Case cases[] = {{gr::Rect(320, 480), {160, 240}}, {gr::Rect(100, 50, 420, 530), {260, 290}}};
    for (const Case& c : cases) {
        ParticleEffectImp imp;
        Sprites owned;
        owned.addTo(imp, 1, 10, 20, 0, 0);
        EmitterData e = emitter(1);
        Particle p;
        p.size = 1;
        p.position = c.centre;
        e.particles.push_back(p);
        std::vector<fx::VertexPTC> out;
        imp.buildVertices(e, math::Transform(), c.viewport, out);
        EXPECT_FLOAT_EQ(out[0].position[0], 0) << c.viewport.left;
        EXPECT_FLOAT_EQ(out[0].position[1], 0) << c.viewport.left;
        EXPECT_LT(out[2].position[1], 0) << "y grows down in pixels, up in clip space";
    }
}

// Seeds first, because everything after it may draw random numbers. At 200 per second and a life
// of 0.3 s about 60 particles would be alive, more than the limit of 50, so random replacement is
// exercised along with random frames. The settings must be complete before reset, which copies
// values such as the particle limit into the emitters.
std::vector<fx::VertexPTC> runSeeded(unsigned seed) {
    std::srand(seed);
    ParticleSettings s;
    s.textureAnimation.set(ParticleEffect::AnimType::RANDOM);
    s.emissionLimitKill.set(ParticleEffect::KillType::RANDOM);
    s.emissionRate.set(math::Domain::constant(200));
    s.emissionMaxParticles.set(math::Domain::constant(50));
    s.particleLifeTime.set(math::Domain::constant(0.3f));
    s.particleStartVelocity.set(math::Domain::constant(40));
    s.spriteFrameRate.set(math::Domain::constant(20));
    s.emissionRotationSpeed.set(math::Domain::constant(90));
    ParticleEffectImp imp;
    Sprites owned;
    owned.addTo(imp, 3);
    imp.reset(s);
    for (int i = 0; i < 100; ++i)
        imp.update(s, 1.0f / 60);
    std::vector<fx::VertexPTC> out;
    for (const EmitterData& e : imp.emitters)
        imp.buildVertices(e, math::Transform(), gr::Rect(320, 480), out);
    return out;
}

TEST(ParticleEmitterTest, SameSeedGivesIdenticalVertices) {
    const std::vector<fx::VertexPTC> a = runSeeded(42);
    const std::vector<fx::VertexPTC> b = runSeeded(42);
    // An empty result would make the comparison pass without proving anything, and equal sizes
    // keep memcmp inside both buffers. The bytes must match exactly, with no tolerance for
    // rounding.
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(fx::VertexPTC)), 0);
}

} // namespace

namespace {

TEST(ParticleEmitterTest, DefaultsGiveOneSilentEmitterAndRedParticles) {
    fx::ParticleSettings s;
    fx::ParticleEffectImp imp;
    imp.reset(s);
    ASSERT_EQ(imp.emitters.size(), 1u);
    // Raised after reset, so the emitter still has the limit of 0 it was built with, and even 100
    // particles due in one second find no room.
    s.emissionRate.set(math::Domain::constant(100));
    imp.update(s, 1.0f);
    EXPECT_TRUE(imp.emitters[0].particles.empty()) << "the default particle limit is 0";

    // A hand-made emitter with room for one particle lets the default start colour be seen.
    fx::EmitterData e = emitter(1);
    imp.spawn(s, &e);
    const fx::Particle& p = e.particles.at(0);
    EXPECT_FLOAT_EQ(p.color.x, 1);
    EXPECT_FLOAT_EQ(p.color.y, 0);
    EXPECT_FLOAT_EQ(p.color.z, 0);
}

} // namespace
