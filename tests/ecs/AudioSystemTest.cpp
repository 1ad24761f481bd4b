#include "SceneSupport.h"

#include <ecs/AudioSystem.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using ecs::AudioSystem;
using lang::Ptr;
using support::parsed;
using Journal = std::vector<std::string>;

/// Writes what happens to the outputs to a journal: "build <channels>/<bits>/<rate>", "start", "stop".
Journal& outputs() {
    static Journal entries;
    return entries;
}

class RecordingOutput : public AudioSystem::Output {
public:
    void startOutput() override { outputs().push_back("start"); }
    void stopOutput() override { outputs().push_back("stop"); }
};

/// Builds recording outputs; a configuration of 3 channels is refused as the sound output refuses it.
lang::Ptr<AudioSystem::Output> buildRecording(const AudioSystem::Configuration& c) {
    if (c.channels == 3) {
        throw lang::Exception(lang::Format("Unsupported count of channels while creating AudioOutput"));
    }
    outputs().push_back("build " + std::to_string(c.channels) + "/" + std::to_string(c.bitsPerSample) + "/" +
                        std::to_string(c.samplesPerSecond));
    return new RecordingOutput;
}

/// A component of the type named `type`, standing in for the audio listener and source.
class Typed : public ecs::Component {
public:
    explicit Typed(const char* type) : m_type(type) { registerToSystem(AudioSystem::TYPE); }
    lang::Identifier type() const override { return m_type; }

private:
    lang::Identifier m_type;
};

class AudioSystemTest : public testing::Test {
protected:
    void SetUp() override {
        outputs().clear();
        AudioSystem::setOutputFactory(&buildRecording);
    }
    void TearDown() override { AudioSystem::setOutputFactory(nullptr); }
};

TEST_F(AudioSystemTest, ActivationBuildsTheOutputFromTheConfigurationAndStartsItOnce) {
    const Ptr<AudioSystem> audio = new AudioSystem;
    audio->deserialize(parsed(R"({"samplesPerSecond":22050})"));
    audio->activateAudio(true);
    AudioSystem::Output* output = audio->getAudioOutput();
    audio->activateAudio(true);
    EXPECT_EQ(audio->getAudioOutput(), output);
    EXPECT_EQ(outputs(), (Journal{"build 1/16/22050", "start"}));

    audio->activateAudio(false);
    audio->activateAudio(false);
    audio->activateAudio(true);
    EXPECT_EQ(audio->getAudioOutput(), output) << "the stopped output is started again";
    EXPECT_EQ(outputs(), (Journal{"build 1/16/22050", "start", "stop", "start"}));
}

TEST_F(AudioSystemTest, DeactivationWithoutAnOutputBuildsNothing) {
    const Ptr<AudioSystem> audio = new AudioSystem;
    audio->activateAudio(false);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(AudioSystemTest, TheOutputIsBuiltStoppedWhenAskedFor) {
    const Ptr<AudioSystem> audio = new AudioSystem;
    ASSERT_NE(audio->getAudioOutput(), nullptr);
    audio->activateAudio(true);
    audio->onAttach();
    EXPECT_EQ(outputs(), (Journal{"build 1/16/16000", "start", "build 1/16/16000"}))
        << "attaching replaces the output by a fresh, stopped one";
    audio->activateAudio(true);
    EXPECT_EQ(outputs().back(), "start");
}

TEST_F(AudioSystemTest, AFreshSystemSerializesTheDefaults) {
    EXPECT_EQ(AudioSystem().serialize().toString(),
              R"({"bitsPerSample":16,"channels":1,"samplesPerSecond":16000})");
}

TEST_F(AudioSystemTest, OnlyNumbersChangeTheConfiguration) {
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
    const Ptr<AudioSystem> audio = new AudioSystem;
    audio->deserialize(parsed(R"({"channels":3})"));
    support::LogCapture log;
    audio->activateAudio(true);
    audio->onAttach();
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "AudioSystem",
                        "Failed to create the audio output: Unsupported count of channels while creating "
                        "AudioOutput"),
              2);
    EXPECT_THROW(audio->getAudioOutput(), lang::Exception);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(AudioSystemTest, SystemsFollowTheActivationEventNamedBeforeTheyAreMade) {
    const lang::event::Event<void(bool)> activation;
    const Ptr<AudioSystem> before = new AudioSystem;
    AudioSystem::setActivationEvent(activation);
    const Ptr<AudioSystem> after = new AudioSystem;
    lang::event::call(activation, true);
    EXPECT_EQ(outputs(), (Journal{"build 1/16/16000", "start"}));
    lang::event::call(activation, false);
    EXPECT_EQ(outputs().back(), "stop");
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
    for (Typed* component : {firstListener.get(), source.get(), other.get(), secondListener.get()}) {
        entity->addComponent(component);
    }
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_audio->listener(), secondListener.get());
    EXPECT_EQ(m_audio->sources(), (std::vector<Ptr<ecs::Component>>{source}));
    EXPECT_EQ(m_audio->components().size(), 3u) << "the component of another type is not kept";

    entity->removeComponent(secondListener.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_audio->listener(), nullptr);

    support::LogCapture log;
    entity->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_TRUE(m_audio->sources().empty()) << "a component that leaves is dropped";
    EXPECT_TRUE(m_audio->components().empty());
    m_audio = nullptr;
    ecs::host::reset();
    EXPECT_TRUE(log.records.empty()) << "the system is destroyed with nothing joined";
}

} // namespace
