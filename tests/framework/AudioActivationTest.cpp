/*
 * Fires the application's audio activation event and checks that a living audio system starts its
 * output on true and stops it on false.
 */
#include "FakeOSInterface.h"

#include <ecs/AudioSystem.h>
#include <framework/App.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

namespace {

class QuietApp : public framework::App {
public:
    using App::App;
    void update(float, gr::Context*, int) override {}
};

TEST(AudioActivationTest, SceneAudioFollowsTheApplicationsAudioActivation) {
    framework::test::FakeOSInterface os;
    QuietApp app(&os);
    const lang::Ptr<ecs::AudioSystem> audio = new ecs::AudioSystem;

    lang::event::call(framework::App::EVENT_ACTIVATE_AUDIO, true);
    // Ends the test on a null output, which the lines below would dereference.
    ASSERT_NE(audio->getAudioOutput(), nullptr);
    EXPECT_TRUE(audio->getAudioOutput()->isOutputStarted());
    lang::event::call(framework::App::EVENT_ACTIVATE_AUDIO, false);
    EXPECT_FALSE(audio->getAudioOutput()->isOutputStarted());
}

} // namespace
