#include "io/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectImp.h>
#include <fx/Registration.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>
#include <support/JSONText.h>
#include <unistd.h>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>
#include <vector>

namespace {

using fx::ParticleEffect;
using support::parsed;
using util::JSON;

TEST(ParticleEffectTest, KillAndAnimationTypesAreTheirNumbers) {
    const JSON numbers = parsed("[2,1,7]");
    ParticleEffect::KillType kill{};
    ParticleEffect::AnimType anim{};
    util::get(numbers[0], kill);
    util::get(numbers[1], anim);
    EXPECT_EQ(kill, ParticleEffect::KillType::RANDOM);
    EXPECT_EQ(anim, ParticleEffect::AnimType::LIFE);
    util::get(numbers[2], kill); // stored without a range check
    EXPECT_EQ(static_cast<int>(kill), 7);

    JSON target;
    util::set(target[0], ParticleEffect::AnimType::RANDOM);
    util::set(target[1], ParticleEffect::KillType::OLDEST);
    EXPECT_EQ(target.toString(), "[2,1]");

    EXPECT_THROW(util::get(parsed(R"(["LOOP"])")[0], anim), JSON::BadType);
}

TEST(ParticleEffectTest, TheLibraryRegistersBothConversions) {
    fx::detail::registerLibrary();
    util::JSONPropertyObject effect;
    util::fromJSON(effect, parsed(R"({"DynamicProperties":{
        "kill":{"type":"fx::ParticleEffect::KillType","data":1},
        "anim":{"type":"fx::ParticleEffect::AnimType","data":0}}})"));
    EXPECT_EQ(effect.getProperty<ParticleEffect::KillType>("kill").get(), ParticleEffect::KillType::OLDEST);
    EXPECT_EQ(effect.getProperty<ParticleEffect::AnimType>("anim").get(), ParticleEffect::AnimType::LOOP);
}

} // namespace

namespace {

/// The vertices of every emitter of an effect read from `file`, after 100 frames from the seed `seed` of
/// the standard generator, with three sprites to pick frames from.
std::vector<fx::VertexPTC> verticesAfter100Frames(const std::string& file, unsigned seed) {
    io::FileInputStream stream(file);
    const util::JSON json = util::toJSON(stream);
    lang::Ptr<fx::ParticleEffect> effect = new fx::ParticleEffect;
    effect->state().sprites = {
        new game::Sprite(nullptr, "a", 0, 0, 8, 8, 4, 4, game::Sprite::ROTATION_NONE),
        new game::Sprite(nullptr, "b", 8, 0, 8, 8, 4, 4, game::Sprite::ROTATION_NONE),
        new game::Sprite(nullptr, "c", 16, 0, 4, 8, 2, 4, game::Sprite::ROTATION_NONE),
    };
    std::srand(seed);
    effect->init(json, nullptr);
    for (int i = 0; i < 100; ++i)
        effect->update(1.0f / 60);
    std::vector<fx::VertexPTC> out;
    for (const fx::EmitterData& e : effect->state().emitters)
        effect->state().buildVertices(e, math::Transform(), gr::Rect(320, 480), out);
    return out;
}

TEST(ParticleEffectTest, TheSameFileAndSeedGiveIdenticalVertexBuffers) {
    const std::string file = ZELMAR_TEST_DATA_DIR "/fx/particles/seeded.json";
    const std::vector<fx::VertexPTC> a = verticesAfter100Frames(file, 7);
    const std::vector<fx::VertexPTC> b = verticesAfter100Frames(file, 7);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(fx::VertexPTC)), 0);
}

/// Where the run `run` of the test process `process` leaves its vertices.
std::string runFile(pid_t process, const std::string& run) {
    return (std::filesystem::temp_directory_path() /
            ("particle-vertices-" + std::to_string(process) + "-" + run))
        .string();
}

/// In a fresh test process: writes the vertices after 100 frames to `path` and ends the process.
[[noreturn]] void writeVerticesAndExit(const std::string& file, unsigned seed, const std::string& path) {
    const std::vector<fx::VertexPTC> vertices = verticesAfter100Frames(file, seed);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(vertices.data()),
              static_cast<std::streamsize>(vertices.size() * sizeof(fx::VertexPTC)));
    out.close();
    std::fprintf(stderr, "%zu vertices written\n", vertices.size());
    std::exit(vertices.empty() || !out ? 1 : 0);
}

// Sampled domains draw from the process-wide generator, which every run of the program starts afresh:
// two runs of the same effect file from the same seed draw the same particles.
TEST(ParticleEffectDeathTest, EveryRunOfTheSameFileAndSeedDrawsTheSameVertices) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = ZELMAR_TEST_DATA_DIR "/fx/particles/sampled.json";
    for (const char* run : {"first", "second"}) {
        // The statement runs in a new process started by this one.
        EXPECT_EXIT(writeVerticesAndExit(file, 7, runFile(getppid(), run)), testing::ExitedWithCode(0),
                    "vertices written");
    }
    const std::string first = io::test::readFile(runFile(getpid(), "first"));
    const std::string second = io::test::readFile(runFile(getpid(), "second"));
    std::filesystem::remove(runFile(getpid(), "first"));
    std::filesystem::remove(runFile(getpid(), "second"));
    ASSERT_NE(first, "(missing)");
    EXPECT_TRUE(first == second) << "the runs drew different vertices";
}

} // namespace
