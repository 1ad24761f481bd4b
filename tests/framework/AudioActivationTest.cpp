#include "FakeOSInterface.h"

#include <ecs/AudioSystem.h>
#include <framework/App.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace {

class QuietApp : public framework::App {
public:
    using App::App;
    void update(float, gr::Context*, int) override {}
};

/// An output that only records its starts and stops.
class RecordingOutput : public ecs::AudioSystem::Output {
public:
    explicit RecordingOutput(std::vector<std::string>* calls) : m_calls(calls) {}
    void startOutput() override { m_calls->push_back("start"); }
    void stopOutput() override { m_calls->push_back("stop"); }

private:
    std::vector<std::string>* m_calls;
};

TEST(AudioActivationTest, SceneAudioFollowsTheApplicationsAudioActivation) {
    std::vector<std::string> calls;
    ecs::AudioSystem::setOutputFactory([&calls](const ecs::AudioSystem::Configuration&) {
        return lang::Ptr<ecs::AudioSystem::Output>(new RecordingOutput(&calls));
    });
    framework::test::FakeOSInterface os;
    QuietApp app(&os);
    const lang::Ptr<ecs::AudioSystem> audio = new ecs::AudioSystem;

    lang::event::call(framework::App::EVENT_ACTIVATE_AUDIO, true);
    lang::event::call(framework::App::EVENT_ACTIVATE_AUDIO, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop"}));
    ecs::AudioSystem::setOutputFactory(nullptr);
}

} // namespace
