/*
 * Tests audio sources and listeners inside a scene: how a source finds its clip, how its settings
 * are read, and how both kinds of component join and leave the audio system. The fixture builds
 * two nested resource scopes with overlapping clip names, which shows which scope a lookup
 * reaches. A source looks up its clip when it is attached or when its name changes afterwards, so
 * the helper that makes one flushes the entity events before returning it. The last test plays a
 * clip in a child process that records to a wave file, and measures the sound in that file.
 */
#include "ResourceSupport.h"
#include "support/SoundFiles.h"
#include "support/WaveDriver.h"

#include <audio/AudioOutput.h>
#include <ecs/AudioListener.h>
#include <ecs/AudioSource.h>
#include <ecs/AudioSystem.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <cmath>
#include <gtest/gtest.h>
#include <lang/Thread.h>
#include <lang/Ptr.h>
#include <util/JSON.h>

namespace {

using ecs::AudioSource;
using ecs::Entity;
using lang::Ptr;

/// The root's scope holds the clips "click" and "music"; an inner entity has a scope of its own holding
/// only "music".
class AudioSourceTest : public test::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // 4000 samples at 16000 per second make a clip of 0.25 s, the length that the last test
        // looks for.
        ASSERT_TRUE(support::writeBytes(m_folder / "click.wav",
                                        support::wavFile(1, 16000, 16, support::noise16(1, 4000))));
        util::JSON clips;
        // Both clips come from one file, so the tests tell them apart by their clip objects and
        // not by their sound.
        clips.parse(R"({"systems": [{"type": "ecs::AudioSystem"}],
                        "audioclips": [{"id": "click", "stream": false, "filename": "click.wav"},
                                       {"id": "music", "stream": false, "filename": "click.wav"}]})");
        m_scope->deserialize(clips);
        m_inner = new Entity("inner");
        m_innerScope = new ecs::ResourceScope;
        m_inner->addComponent(m_innerScope.get());
        m_root->addChild(m_inner.get());
        ecs::flushEntityEvents();
        // The inner scope gets its own clip under a name that the outer scope uses as well.
        m_innerScope->createAudioClip("click.wav", "music", false);
    }

    void TearDown() override {
        // These references go first, so that the fixture doesn't keep the entity and its scope
        // alive beyond the base class's teardown.
        m_inner = nullptr;
        m_innerScope = nullptr;
        ResourceTest::TearDown();
    }

    /// A source for `clip` on a new entity under `parent`, attached.
    Ptr<AudioSource> source(Entity* parent, const std::string& clip) {
        Ptr<AudioSource> made = new AudioSource;
        made->setAudioClipName(clip);
        const Ptr<Entity> holder = new Entity("sound");
        holder->addComponent(made.get());
        parent->addChild(holder.get());
        // The attach is queued, and the clip is looked up when it happens. After the flush clip()
        // can be checked at once.
        ecs::flushEntityEvents();
        return made;
    }

    ecs::AudioSystem* audioSystem() const {
        return static_cast<ecs::AudioSystem*>(ecs::host::getSystem(ecs::AudioSystem::TYPE));
    }

    Ptr<Entity> m_inner;
    Ptr<ecs::ResourceScope> m_innerScope;
};

TEST_F(AudioSourceTest, OnlyTheNearestScopeIsAskedForTheClip) {
    const Ptr<AudioSource> outer = source(m_root.get(), "click");
    EXPECT_EQ(outer->clip(), m_scope->getAudioClip("click"));

    const Ptr<AudioSource> inner = source(m_inner.get(), "click");
    EXPECT_EQ(inner->clip(), nullptr) << "the inner scope does not hold it, the outer one is not asked";
    // The source is already attached, so a new name is looked up straight away.
    inner->setAudioClipName("music");
    EXPECT_EQ(inner->clip(), m_innerScope->getAudioClip("music"));
    inner->setAudioClipName("gone");
    // A name that isn't found clears the clip found before instead of keeping it.
    EXPECT_EQ(inner->clip(), nullptr);
}

TEST_F(AudioSourceTest, SettingsAreStoredAndReadFromSceneData) {
    const Ptr<ecs::Component> made = ecs::host::getComponentFactory().create("ecs::AudioSource");
    ASSERT_NE(made, nullptr);
    util::JSON data;
    data.parse(R"({"audioClipName": "click", "volume": 0.25, "loop": true, "track": 3})");
    // The component is on no entity, so the data is stored but there is no scope to look the clip
    // up in.
    made->deserializeBase(data);
    const auto* read = static_cast<AudioSource*>(made.get());
    EXPECT_EQ(read->audioClipName(), "click");
    EXPECT_EQ(read->volume(), 0.25f);
    EXPECT_TRUE(read->loop());
    EXPECT_EQ(read->track(), 3);
    EXPECT_EQ(read->clip(), nullptr) << "looked up at attach";
}

TEST_F(AudioSourceTest, SourcesAndListenersJoinAndLeaveTheAudioSystem) {
    const Ptr<AudioSource> sound = source(m_root.get(), "click");
    const Ptr<ecs::AudioListener> ears = new ecs::AudioListener;
    m_root->addComponent(ears.get());
    ecs::flushEntityEvents();
    ecs::AudioSystem* system = audioSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->listener(), ears.get());
    // The assertion stops the test here if the list is empty, since the next line reads its first
    // element.
    ASSERT_EQ(system->sources().size(), 1u);
    EXPECT_EQ(system->sources()[0].get(), sound.get());

    system->activateAudio(true);
    audio::AudioOutput* output = system->getAudioOutput();
    ASSERT_NE(output, nullptr);
    // The test itself passes the source's clip and settings to the output; a result of 0 or more
    // counts as started.
    ASSERT_GE(output->playClip(sound->clip(), sound->volume(), sound->loop(), sound->track()), 0);
    EXPECT_TRUE(output->isClipPlaying(sound->clip()));

    // The two leave in different ways, the source with its whole entity and the listener by
    // itself, and one flush handles both.
    sound->getEntity()->detachFromParent();
    m_root->removeComponent(ears.get());
    ecs::flushEntityEvents();
    EXPECT_TRUE(system->sources().empty()) << "a source that leaves is dropped";
    EXPECT_EQ(system->listener(), nullptr);
}

TEST_F(AudioSourceTest, ASourcesClipIsHeardThroughTheAudioOutput) {
    // The test runs twice. The outer run skips this branch and starts a child process with the
    // same test; the child plays the clip here and returns, and the outer run then examines the
    // recorded file.
    if (support::isWaveDriverChild()) {
        const Ptr<AudioSource> sound = source(m_root.get(), "click");
        ecs::AudioSystem* system = audioSystem();
        ASSERT_NE(system, nullptr);
        system->activateAudio(true);
        audio::AudioOutput* output = system->getAudioOutput();
        ASSERT_NE(output, nullptr);
        ASSERT_GE(output->playClip(sound->clip(), sound->volume(), sound->loop(), sound->track()), 0);
        // The wait goes in steps of 10 ms and ends after 300000 ms, so a clip that never finishes
        // can't hang the child for ever.
        for (int waited = 0; output->isClipPlaying(sound->clip()) && waited < 300000; waited += 10)
            lang::Thread::sleep(10);
        lang::Thread::sleep(500); // the queued buffers and the device's own still have to play
        return;                   // the fixture's reset closes the device, which completes the file
    }

    io::test::TemporaryFolder folder;
    const std::string wave = folder / "out.wav";
    // The child is told which test to run by this string, so it must be changed together with the
    // name of the suite or the test.
    ASSERT_TRUE(support::runUnderWaveDriver("AudioSourceTest.ASourcesClipIsHeardThroughTheAudioOutput", wave,
                                            folder / "alsoft.conf"))
        << "the child test failed";
    int channels = 0;
    const std::vector<float> left = support::firstChannelOfWave(support::readBytes(wave), channels);
    ASSERT_EQ(channels, 2);
    // The clip is 0.25 s of noise at about a seventh of full scale: count the 10 ms windows that carry it.
    const size_t window = 441;
    // At 44100 samples per second 441 samples last 10 ms, so 0.25 s of sound fills about 25
    // windows. The tolerance of 3 leaves room for windows that the clip fills just in part.
    int loudWindows = 0;
    for (size_t start = 0; start + window <= left.size(); start += window) {
        double energy = 0;
        for (size_t i = start; i < start + window; ++i)
            energy += double(left[i]) * left[i];
        // The root mean square of the window is compared with 0.05: silence lies below it, and
        // noise at a seventh of full scale, about 0.14, well above. The comparison adds 1 or 0.
        loudWindows += std::sqrt(energy / window) > 0.05;
    }
    EXPECT_NEAR(loudWindows, 25, 3) << "0.25 s of the clip";
}

TEST_F(AudioSourceTest, AListenerWritesNothingOfItsData) {
    const Ptr<ecs::Component> made = ecs::host::getComponentFactory().create("ecs::AudioListener");
    ASSERT_NE(made, nullptr);
    util::JSON data;
    data.parse(R"({"x": 1})");
    made->deserializeBase(data);
    // The data given above is neither kept nor written back.
    EXPECT_TRUE(made->serialize().isNull());
}

} // namespace
