/*
 * Checks how the game application handles its sounds: which clips it registers and where they
 * stream from, how the audio output follows an activation event, and how playing by name behaves
 * for ambient music, interface sounds and clips that cannot be loaded. The tests of the first
 * fixture build an application through start() and query it. The second fixture prepares a bundle
 * with two bad clips before any application exists, and its test then follows the errors from
 * loading through to playing.
 */
#include "Components/Registration.h"
#include "app/AppFixture.h"
#include "support/LogCapture.h"

#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>
#include <core/GameApp.h>
#include <framework/App.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/Log.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class AppSoundsTest : public apptest::AppFixture {
protected:
    // Deletes the application during tear-down instead of leaving it to the fixture's destructor.
    // Resetting an empty pointer does nothing, so a test need not have called start().
    void TearDown() override { m_app.reset(); }

    void start() { m_app = std::make_unique<GameApp>(nullptr, nullptr); }

    std::unique_ptr<GameApp> m_app;
};

TEST_F(AppSoundsTest, NinetyEightClipsStreamFromTheBundlesAudioFolder) {
    support::LogCapture log;
    start();
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(log.records.empty()) << log.records.front().message;

    const std::vector<std::string>& names = GameApp::soundClipNames();
    ASSERT_EQ(names.size(), 98u);
    // Given 98 names, one repeated name would shrink the set to 97.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 98u) << "a name is registered twice";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const audio::AudioClip* clip = m_app->resources().getAudio(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->dataSize(), -1) << "a streamed MP3 does not know its length; a decoded clip would";
        EXPECT_EQ(GameApp::soundClipFile(name), "/data/audio/" + name + ".mp3");
    }
    // One path is written out in full, showing that the space in a name goes into the file name
    // unescaped.
    EXPECT_EQ(GameApp::soundClipFile("DSHM app_kart_drift_metal_01"),
              "/data/audio/DSHM app_kart_drift_metal_01.mp3");

    const audio::AudioOutput* output = m_app->resources().getAudioOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->configuration().channels, 2);
    EXPECT_EQ(output->configuration().bitsPerSample, 16);
    EXPECT_EQ(output->configuration().sampleRate, 44100u);
    EXPECT_TRUE(output->isOutputStarted());
}

TEST_F(AppSoundsTest, EveryKartRowNamesRegisteredClips) {
    start();
    const std::vector<std::string>& names = GameApp::soundClipNames();
    const std::set<std::string> registered(names.begin(), names.end());
    for (const std::string& id : m_app->getKartIds()) {
        SCOPED_TRACE(id);
        const KartDescription* kart = m_app->getDescription(id);
        ASSERT_NE(kart, nullptr);
        // Works on a copy, so the three single clips can join the same loop without touching the
        // kart's own list.
        std::vector<std::string> clips = kart->voiceClipNames;
        clips.insert(clips.end(), {kart->abilityClipName, kart->rollingClipName, kart->driftClipName});
        for (const std::string& clip : clips) {
            EXPECT_TRUE(registered.count(clip)) << clip;
        }
    }
}

TEST_F(AppSoundsTest, AudioDeactivationStopsTheOutputAndActivationStartsIt) {
    start();
    // Listening begins after start(), so the exact list compared at the end holds only what
    // follows the start.
    support::LogCapture log;
    lang::event::call(framework::App::EVENT_ACTIVATE_AUDIO, false);
    EXPECT_FALSE(m_app->resources().getAudioOutput()->isOutputStarted());
    lang::event::call(framework::App::EVENT_ACTIVATE_AUDIO, true);
    EXPECT_TRUE(m_app->resources().getAudioOutput()->isOutputStarted());

    std::vector<std::string> lines;
    for (size_t i = 0; i < log.records.size(); ++i) {
        EXPECT_EQ(log.records[i].priority, lang::log::PRIORITY_INFO);
        EXPECT_EQ(log.records[i].tag, "");
        // The functions list runs parallel to the records: the same index gives the function that
        // logged the record.
        EXPECT_EQ(log.functions[i], "onActivateAudio");
        lines.push_back(log.records[i].message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"onActivateAudio(false)", "onActivateAudio(true)"}));
}

TEST_F(AppSoundsTest, AmbientMusicRestartsNothingWhenItIsAlreadyCurrent) {
    start();
    ASSERT_GE(m_app->playSound("qyv_ui_points_counter_loop", 0.7f, true), 0);
    m_app->playAmbientMusic("ambient_main_view", true);
    EXPECT_FALSE(m_app->isSoundPlaying("qyv_ui_points_counter_loop")) << "new music stops every sound";
    EXPECT_TRUE(m_app->isSoundPlaying("ambient_main_view"));

    // The new music stopped this loop, so it is started again. Now the same music is asked for,
    // and the loop has to survive.
    ASSERT_GE(m_app->playSound("qyv_ui_points_counter_loop", 0.7f, true), 0);
    m_app->playAmbientMusic("ambient_main_view", true);
    EXPECT_TRUE(m_app->isSoundPlaying("qyv_ui_points_counter_loop"));
    EXPECT_TRUE(m_app->isSoundPlaying("ambient_main_view"));

    // Stopping the music does not make the application forget it as the current one, so the next
    // request for it has no effect. A different name, as in the last step, stops the loop and
    // starts playing.
    m_app->stopSound("ambient_main_view");
    m_app->playAmbientMusic("ambient_main_view", true);
    EXPECT_FALSE(m_app->isSoundPlaying("ambient_main_view")) << "the current music is not started again";

    m_app->playAmbientMusic("ambient_win", false);
    EXPECT_FALSE(m_app->isSoundPlaying("qyv_ui_points_counter_loop"));
    EXPECT_TRUE(m_app->isSoundPlaying("ambient_win"));
}

TEST_F(AppSoundsTest, AUISoundStartsOverInsteadOfLayering) {
    start();
    const int first = m_app->playUISound("qyv_ui_points_counter_loop", 0.7f, true);
    const int second = m_app->playUISound("qyv_ui_points_counter_loop", 0.7f, true);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Two valid but different handles show that the second call began a new playback instead of
    // returning the running one.
    EXPECT_NE(first, second);
    m_app->stopSound("qyv_ui_points_counter_loop");
    EXPECT_FALSE(m_app->isSoundPlaying("qyv_ui_points_counter_loop"));
}

/// A bundle whose audio folder lacks one clip, and holds another that is no sound at all.
class DamagedAudioTest : public io::test::RootsFixture {
protected:
    static constexpr const char* MISSING = "DSHM app_nova_03";
    static constexpr const char* GARBLED = "qyv_ui_back";

    void SetUp() override {
        RootsFixture::SetUp();
        dmma::registerTypes(); // its log lines come once per process, before a test listens
        // mkdir makes one level at a time, so the parent comes first. A failed assertion in SetUp
        // keeps the test body from running.
        ASSERT_EQ(::mkdir(bundle("data").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(bundle("data/audio").c_str(), 0700), 0);
        for (const std::string& name : GameApp::soundClipNames()) {
            const std::string file = "data/audio/" + name + ".mp3";
            if (name == GARBLED) {
                // This file can be opened, so it fails later than the absent one, at the MP3
                // header, and yields a second kind of error.
                io::test::writeFile(bundle(file), "ID3 but no frame follows");
            } else if (name != MISSING) {
                ASSERT_EQ(::symlink(apptest::generatedBundle(file).c_str(), bundle(file).c_str()), 0);
            }
        }
    }
};

TEST_F(DamagedAudioTest, ABadClipIsLeftOutWithOneErrorAndTheApplicationRuns) {
    support::LogCapture log;
    GameApp app(nullptr, nullptr);
    EXPECT_TRUE(log.records.empty()) << "the clips wait for their first use, or the second frame";
    // The first call to resources() loads the clips, so the errors examined below are logged here.
    app.resources();
    std::vector<std::string> leftOut;
    for (const lang::log::Event& record : log.records) {
        EXPECT_EQ(record.priority, lang::log::PRIORITY_ERROR) << record.message;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (record.message.rfind("Sound clip ", 0) == 0) {
            leftOut.push_back(record.message);
        } else {
            // The bundle's file stream names a file it cannot open, whoever asked for it.
            EXPECT_EQ(record.message.rfind("Failed to open " + bundle("data/audio/") + MISSING + ".mp3", 0),
                      0u)
                << record.message;
        }
    }
    // The indexing below needs both entries. Their order matters too: the absent clip is expected
    // before the garbled one.
    ASSERT_EQ(leftOut.size(), 2u) << ::testing::PrintToString(leftOut);
    EXPECT_EQ(leftOut[0].rfind(std::string("Sound clip \"") + MISSING + "\" left out: Failed to open ", 0),
              0u)
        << leftOut[0];
    EXPECT_EQ(leftOut[1].rfind(
                  std::string("Sound clip \"") + GARBLED + "\" left out: Failed to read MP3 header", 0),
              0u)
        << leftOut[1];
    EXPECT_EQ(app.resources().getAudio(MISSING), nullptr);
    EXPECT_NE(app.resources().getAudio("DSHM app_nova_04"), nullptr);

    // Asking for a clip that is not there plays nothing, and is told once per name.
    log.records.clear();
    EXPECT_EQ(app.playUISound(MISSING, 0.7f, false), -1);
    EXPECT_EQ(app.playSound(MISSING, 0.7f, false), -1);
    EXPECT_TRUE(log.records.empty()) << "reported at start already";
    EXPECT_EQ(app.playSound("no such clip", 0.7f, false), -1);
    EXPECT_EQ(app.playSound("no such clip", 0.7f, false), -1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "", "No sound clip is named \"no such clip\""), 1);
    // One record after two calls means the second request for the unknown name logged nothing at
    // all.
    EXPECT_EQ(log.records.size(), 1u);
    EXPECT_GE(app.playSound("DSHM app_nova_04", 0.7f, false), 0);
}

} // namespace
