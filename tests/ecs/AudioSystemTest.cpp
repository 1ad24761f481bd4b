/*
 * Tests the audio system's two jobs: building, starting and stopping one audio output from its
 * configuration, and keeping track of the listener and the sources that join it. The output is
 * built when it is first needed, by activation, by attaching or by a request for it, and a bad
 * configuration shows up at that point and not while it is read. Components with a made-up type
 * name take the place of real listeners and sources, because the system sorts them by type. Some
 * tests use the system alone, and others go through the host or a scene to cover joining, leaving
 * and destruction.
 */
#include "SceneSupport.h"
#include "audio/OpenAL/AudioOutputImpl.h"

#include <algorithm>
#include <ecs/AudioSystem.h>
#include <ecs/Host.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/WeakPtr.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using audio::AudioOutput;
using ecs::AudioSystem;
using lang::Ptr;
using support::parsed;

/// How many times `output` has started streaming.
int starts(const AudioOutput* output) {
    // The count of feeder threads stands for the count of starts: a further activation of a
    // running output must not raise it.
    return output->impl().feederThreadsStarted();
}

/// A component of the type named `type`, standing in for the audio listener and source.
class Typed : public ecs::Component {
public:
    explicit Typed(const char* type) : m_type(type) { registerToSystem(AudioSystem::TYPE); }
    // The system decides by this value what a component is, so one class can play a listener, a
    // source or something it doesn't know.
    lang::Identifier type() const override { return m_type; }

private:
    lang::Identifier m_type;
};

class AudioSystemTest : public testing::Test {};

TEST_F(AudioSystemTest, ActivationBuildsTheOutputFromTheConfigurationAndStartsItOnce) {
    const Ptr<AudioSystem> audio = new AudioSystem;
    audio->deserialize(parsed(R"({"samplesPerSecond":22050})"));
    audio->activateAudio(true);
    // Holding a reference keeps this output alive, so an equal pointer later on really means the
    // same output and not a new one at the same address.
    const Ptr<AudioOutput> output = audio->getAudioOutput();
    ASSERT_NE(output, nullptr);
    // The data names just the sample rate; the channel count and the sample size come from the
    // defaults.
    EXPECT_EQ(output->configuration().channels, 1);
    EXPECT_EQ(output->configuration().bitsPerSample, 16);
    EXPECT_EQ(output->configuration().sampleRate, 22050u);
    audio->activateAudio(true);
    EXPECT_EQ(audio->getAudioOutput(), output.get());
    EXPECT_TRUE(output->isOutputStarted());
    EXPECT_EQ(starts(output.get()), 1);

    audio->activateAudio(false);
    // The repeated call shows that stopping an output that is already stopped does no harm.
    audio->activateAudio(false);
    EXPECT_FALSE(output->isOutputStarted());
    audio->activateAudio(true);
    EXPECT_EQ(audio->getAudioOutput(), output.get()) << "the stopped output is started again";
    EXPECT_TRUE(output->isOutputStarted());
    // One start from the first two activations and one after the stop make 2.
    EXPECT_EQ(starts(output.get()), 2);
}

TEST_F(AudioSystemTest, DeactivationWithoutAnOutputBuildsNothing) {
    // Building an output of 3 channels would fail and log: nothing is logged, so nothing was built.
    const Ptr<AudioSystem> audio = new AudioSystem;
    audio->deserialize(parsed(R"({"channels":3})"));
    support::LogCapture log;
    audio->activateAudio(false);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(AudioSystemTest, TheOutputIsBuiltStoppedWhenAskedFor) {
    const Ptr<AudioSystem> audio = new AudioSystem;
    // A weak reference doesn't keep the output alive, so a failed lock after onAttach proves that
    // the system has let the old output go.
    const lang::WeakPtr<AudioOutput> first = audio->getAudioOutput();
    ASSERT_TRUE(first.lock());
    EXPECT_FALSE(first.lock()->isOutputStarted());
    audio->activateAudio(true);
    EXPECT_TRUE(first.lock()->isOutputStarted());

    audio->onAttach();
    EXPECT_FALSE(first.lock()) << "attaching replaces the output";
    AudioOutput* const fresh = audio->getAudioOutput();
    ASSERT_NE(fresh, nullptr);
    // The old output was running, but that state is not carried over: attaching needs a new
    // activation before there is sound.
    EXPECT_FALSE(fresh->isOutputStarted()) << "the fresh output is stopped";
    audio->activateAudio(true);
    EXPECT_TRUE(fresh->isOutputStarted());
    EXPECT_EQ(starts(fresh), 1);
}

TEST_F(AudioSystemTest, AFreshSystemSerializesTheDefaults) {
    EXPECT_EQ(AudioSystem().serialize().toString(),
              R"({"bitsPerSample":16,"channels":1,"samplesPerSecond":16000})");
}

TEST_F(AudioSystemTest, OnlyNumbersChangeTheConfiguration) {
    // A value of the wrong type, such as "2" or [8000], leaves its default in place, and an
    // unknown key such as "volume" is dropped. An array in place of the object changes nothing.
    const struct {
        const char* data;
        const char* serialized;
    } cases[] = {
        {R"({"channels":"2"})", R"({"bitsPerSample":16,"channels":1,"samplesPerSecond":16000})"},
        {R"({"channels":2,"bitsPerSample":8,"samplesPerSecond":44100,"volume":3})",
         R"({"bitsPerSample":8,"channels":2,"samplesPerSecond":44100})"},
        {R"({"bitsPerSample":null,"samplesPerSecond":[8000]})",
         R"({"bitsPerSample":16,"channels":1,"samplesPerSecond":16000})"},
        {R"([1,2])", R"({"bitsPerSample":16,"channels":1,"samplesPerSecond":16000})"},
    };
    for (const auto& c : cases) {
        AudioSystem audio;
        audio.deserialize(parsed(c.data));
        EXPECT_EQ(audio.serialize().toString(), c.serialized) << c.data;
    }
}

TEST_F(AudioSystemTest, AnOutputThatCannotBeBuiltLeavesTheSceneSilent) {
    const struct {
        const char* data;
        const char* reason;
    } cases[] = {
        {R"({"channels":3})", "Unsupported count of channels while creating AudioOutput"},
        {R"({"bitsPerSample":24})", "Unsupported bits per sample while creating AudioOutput"},
        {R"({"samplesPerSecond":22051})", "Unsupported samples per second while creating AudioOutput"},
        {R"({"samplesPerSecond":-22050})", "Unsupported samples per second while creating AudioOutput"},
    };
    for (const auto& c : cases) {
        const Ptr<AudioSystem> audio = new AudioSystem;
        audio->deserialize(parsed(c.data));
        support::LogCapture log;
        audio->activateAudio(true);
        // Activation and attaching each try to build the output, and each logs the failure instead
        // of throwing, which makes the expected count 2.
        audio->onAttach();
        EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "AudioSystem",
                            std::string("Failed to create the audio output: ") + c.reason),
                  2)
            << c.data;
        // A direct request passes the failure on to the caller, unlike the two calls above.
        EXPECT_THROW(audio->getAudioOutput(), lang::Exception) << c.data;
    }
}

TEST_F(AudioSystemTest, SystemsFollowTheActivationEventNamedBeforeTheyAreMade) {
    const lang::event::Event<void(bool)> activation;
    const Ptr<AudioSystem> before = new AudioSystem;
    // The event is set for the class and taken up by systems made from now on, so the order of
    // these three lines is the point of the test.
    AudioSystem::setActivationEvent(activation);
    const Ptr<AudioSystem> after = new AudioSystem;
    lang::event::call(activation, true);
    EXPECT_TRUE(after->getAudioOutput()->isOutputStarted());
    // The request builds the output of the earlier system here, and it is stopped because the
    // event never reached that system.
    EXPECT_FALSE(before->getAudioOutput()->isOutputStarted());
    lang::event::call(activation, false);
    EXPECT_FALSE(after->getAudioOutput()->isOutputStarted());
}

class AudioSystemSceneTest : public test::SceneTest {
protected:
    void addSystems() override {
        SceneTest::addSystems();
        m_audio = new AudioSystem;
        ecs::host::addSystem(AudioSystem::TYPE, m_audio.get());
    }

    Ptr<AudioSystem> m_audio;
};

TEST_F(AudioSystemSceneTest, KeepsTheLastListenerAndEverySourceWhileTheyAreAttached) {
    const Ptr<ecs::Entity> entity = new ecs::Entity("speaker");
    const Ptr<Typed> firstListener = new Typed("ecs::AudioListener");
    const Ptr<Typed> secondListener = new Typed("ecs::AudioListener");
    const Ptr<Typed> source = new Typed("ecs::AudioSource");
    const Ptr<Typed> other = new Typed("test::Other");
    // The second listener is added last, so it must win over the first; the source and the unknown
    // type lie between them.
    for (Typed* component : {firstListener.get(), source.get(), other.get(), secondListener.get()}) {
        entity->addComponent(component);
    }
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_audio->listener(), secondListener.get());
    EXPECT_EQ(m_audio->sources(), (std::vector<Ptr<ecs::Component>>{source}));
    // Sources are kept in a list of their own, so they are not part of this count.
    EXPECT_EQ(m_audio->components().size(), 2u) << "the listeners; the component of another type is not kept";

    entity->removeComponent(secondListener.get());
    ecs::flushEntityEvents();
    // There is no fallback: the first listener is still attached but does not take over.
    EXPECT_EQ(m_audio->listener(), nullptr);

    support::LogCapture log;
    entity->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_TRUE(m_audio->sources().empty()) << "a component that leaves is dropped";
    EXPECT_TRUE(m_audio->components().empty());
    // The fixture's reference must go before the reset. Otherwise the system would outlive it, and
    // the log check below would not cover its destruction.
    m_audio = nullptr;
    ecs::host::reset();
    EXPECT_TRUE(log.records.empty()) << "the system is destroyed with nothing joined";
}

TEST_F(AudioSystemTest, SourcesThatLeaveInAnyOrderLeaveTheOthersInJoiningOrder) {
    const struct {
        const char* name;
        // Indices into the ten sources, in the order in which they leave.
        std::vector<int> leaving;
    } cases[] = {
        {"none", {}},
        {"the first", {0}},
        {"the last", {9}},
        {"every other", {1, 3, 5, 7, 9}},
        {"more than half, from the back", {9, 8, 7, 6, 5, 4}},
        {"all", {4, 0, 9, 1, 8, 2, 7, 3, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ptr<AudioSystem> audio = new AudioSystem;
        std::vector<Ptr<ecs::Component>> sources;
        for (int i = 0; i < 10; ++i) {
            sources.push_back(new Typed("ecs::AudioSource"));
            audio->add(sources.back().get());
        }
        std::vector<Ptr<ecs::Component>> expected = sources;
        for (int index : c.leaving) {
            audio->remove(sources[size_t(index)].get());
            // The expected list is a plain vector with the element erased, so the order of the
            // rest is kept. For {1, 3, 5, 7, 9} it ends as 0, 2, 4, 6, 8.
            expected.erase(std::find(expected.begin(), expected.end(), sources[size_t(index)]));
        }
        EXPECT_EQ(audio->sources(), expected);
        const Ptr<ecs::Component> late = new Typed("ecs::AudioSource");
        // A source that joins after others have left must go to the end and not into a place they
        // left free.
        audio->add(late.get());
        expected.push_back(late);
        EXPECT_EQ(audio->sources(), expected);
        // The loop goes over the separate expected list, so removing from the system doesn't
        // disturb it.
        for (const Ptr<ecs::Component>& source : expected)
            audio->remove(source.get());
        EXPECT_TRUE(audio->sources().empty());
    }
}

TEST_F(AudioSystemTest, ASystemDestroyedWithSourcesJoinedLetsThemGo) {
    // The host refuses a second system of the same name, so one that is still there from elsewhere
    // must be gone before this one is added.
    ecs::host::reset();
    // A raw pointer on purpose: the host then holds the one reference, and the reset below
    // destroys the system. After that the pointer must not be followed.
    AudioSystem* const audio = new AudioSystem;
    ecs::host::addSystem(AudioSystem::TYPE, audio);
    const Ptr<Typed> first = new Typed("ecs::AudioSource");
    const Ptr<Typed> listener = new Typed("ecs::AudioListener");
    const Ptr<Typed> second = new Typed("ecs::AudioSource");
    for (Typed* component : {first.get(), listener.get(), second.get()}) {
        // Joins the system directly, without an entity or a scene.
        component->attachSystems();
        ASSERT_EQ(component->systems().at(AudioSystem::TYPE), audio);
    }

    support::LogCapture log;
    ecs::host::reset(); // the last reference to the system
    // The two sources and the listener make 3, so the destructor counts both kinds.
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "System",
                        "Destructing system with 3 attached components, detaching..."),
              1);
    EXPECT_EQ(log.records.size(), 1u);
    for (Typed* component : {first.get(), listener.get(), second.get()}) {
        // The entry stays in the map with a null pointer, which is what keeps the later detach
        // away from the destroyed system.
        EXPECT_EQ(component->systems().at(AudioSystem::TYPE), nullptr);
        component->detachBase(); // reaches no system that is gone
    }
}

} // namespace
