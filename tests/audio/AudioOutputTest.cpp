/*
 * Runs audio outputs against OpenAL and the session functions, and checks how starting, stopping
 * and feeding fit together. startOutput() brings up a feeder thread that mixes clips for the
 * OpenAL source, so a clip's end shows up here after some time, and the tests poll for it with
 * eventually(). The session, the count of started outputs and the device name are shared by the
 * outputs of the process, so a test that left an output running or a name set would disturb the
 * next one.
 */
#include "audio/OpenAL/AudioOutputImpl.h"
#include "audio/linux/AudioSession.h"
#include "support/ExceptionMessage.h"
#include "support/LogCapture.h"
#include "support/SoundFiles.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <audio/AudioOutput.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Thread.h>

namespace {

using audio::AudioConfiguration;
using audio::AudioOutput;
using audio::AudioOutputImpl;
namespace session = audio::detail::session;

/// Waits up to `seconds` for `condition`; the default only ends a hang, also under a sanitizer on a busy
/// machine.
bool eventually(const std::function<bool()>& condition, double seconds = 300.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        // The condition is tried before the clock, so one that already holds is not lost to a
        // deadline that has passed.
        if (std::chrono::steady_clock::now() > end)
            return false;
        lang::Thread::sleep(5);
    }
    return true;
}

/// A clip of `seconds` of a 1 kHz tone in the layout of `configuration` (16 bits).
lang::Ptr<audio::AudioClip> tone(double seconds, int channels = 2, unsigned rate = 44100) {
    // 0.05 s at 44100 Hz is 2205 frames, or 8820 bytes in stereo.
    const support::Bytes pcm = support::sine16(1000, rate, channels, int(seconds * rate), 10000);
    return new audio::AudioClip(pcm.data(), int(pcm.size()), AudioConfiguration{channels, 16, rate});
}

// The size is 25 ms of sound rounded up to a power of two: 44100 Hz in 16-bit stereo is 176400
// bytes a second, 25 ms of it 4410, which gives 8192. At 8000 bytes a second it is 200, which
// gives 256.
TEST(AudioOutput, SizesItsBuffersToAbout25MillisecondsAsAPowerOfTwo) {
    struct {
        AudioConfiguration configuration;
        int bytes;
    } const cases[] = {
        {{2, 16, 44100}, 8192}, {{1, 16, 44100}, 4096}, {{2, 16, 22050}, 4096},
        {{1, 8, 8000}, 256},    {{2, 16, 48000}, 8192}, {{2, 16, 96000}, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.configuration.channels << " channels, " << c.configuration.bitsPerSample
                     << " bits, " << c.configuration.sampleRate << " Hz");
        EXPECT_EQ(AudioOutputImpl::bufferBytesFor(c.configuration), c.bytes);
    }
    AudioOutput output({2, 16, 44100});
    EXPECT_EQ(output.impl().bufferBytes(), 8192);
}

// 44000 Hz lies between rates that are accepted, so the check has to know the rates and not just
// their range.
TEST(AudioOutput, RefusesLayoutsItCannotPlay) {
    struct {
        AudioConfiguration configuration;
        const char* message;
    } const cases[] = {
        {{3, 16, 44100}, "Unsupported count of channels while creating AudioOutput"},
        {{0, 16, 44100}, "Unsupported count of channels while creating AudioOutput"},
        {{2, 24, 44100}, "Unsupported bits per sample while creating AudioOutput"},
        {{2, 16, 44000}, "Unsupported samples per second while creating AudioOutput"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { AudioOutput output(c.configuration); }),
                  c.message);
    }
}

TEST(AudioOutput, StartsOneFeederAndStopsItOnce) {
    AudioOutput output({2, 16, 44100});
    EXPECT_FALSE(output.isOutputStarted());
    // Stopping an output that was never started must do nothing, and not bring the count of
    // started outputs out of step.
    output.stopOutput();
    EXPECT_TRUE(output.startOutput());
    const ALuint source = output.impl().source();
    // A second start reports success but must not add a thread or replace the source, or two
    // feeders would fill one queue.
    EXPECT_TRUE(output.startOutput());
    EXPECT_EQ(output.impl().feederThreadsStarted(), 1);
    EXPECT_EQ(output.impl().source(), source);
    EXPECT_EQ(AudioOutputImpl::startedOutputCount(), 1);

    output.stopOutput();
    output.stopOutput();
    EXPECT_FALSE(output.isOutputStarted());
    EXPECT_EQ(AudioOutputImpl::startedOutputCount(), 0);
    EXPECT_TRUE(output.startOutput());
    // This counts the threads started over the output's life, so a restart makes it 2.
    EXPECT_EQ(output.impl().feederThreadsStarted(), 2);
}

TEST(AudioOutput, PlaysWhileStartedAndTheFeederMixesTheClipToItsEnd) {
    AudioOutput output({2, 16, 44100});
    const auto clip = tone(0.05);
    EXPECT_EQ(output.playClip(clip, 1.0f, false, 0), -1);
    ASSERT_TRUE(output.startOutput());
    // Number 0: the call refused before the start used none up.
    EXPECT_EQ(output.playClip(clip, 1.0f, false, 0), 0);
    EXPECT_TRUE(output.isClipPlaying(clip.get()));
    EXPECT_TRUE(eventually([&] { return !output.isClipPlaying(clip.get()); }));
}

TEST(AudioOutput, ClipsPlayingAtAStopGoOnAtTheNextStart) {
    AudioOutput output({1, 16, 22050});
    const auto clip = tone(0.05, 1, 22050);
    ASSERT_TRUE(output.startOutput());
    // Looping keeps the clip from ending by itself, so what the test sees comes from the stops and
    // starts.
    output.playClip(clip, 1.0f, true, 2);
    output.stopOutput();
    EXPECT_EQ(output.playClip(clip, 1.0f, false, 0), -1);
    EXPECT_TRUE(output.isClipPlaying(clip.get()));
    ASSERT_TRUE(output.startOutput());
    EXPECT_TRUE(output.isClipPlaying(clip.get()));
    output.stopClips();
    EXPECT_FALSE(output.isClipPlaying(clip.get()));
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { output.playClip(clip, 1.0f, false, 8); }),
              "Track 8 out of bounds! Range [0-7]");
}

TEST(AudioOutput, TheSessionIsActiveWhileAnyOutputIsStarted) {
    AudioOutput first({2, 16, 44100});
    AudioOutput second({1, 8, 8000});
    ASSERT_TRUE(first.startOutput());
    ASSERT_TRUE(second.startOutput());
    EXPECT_TRUE(session::isActive());
    EXPECT_EQ(session::category(), session::CATEGORY_AMBIENT);
    // The session serves both outputs, so it may go inactive only when the last of them stops.
    first.stopOutput();
    EXPECT_TRUE(session::isActive());
    second.stopOutput();
    EXPECT_FALSE(session::isActive());
}

TEST(AudioOutput, AnInterruptionStopsEveryOutputAndItsEndStartsThemAll) {
    AudioOutput running({2, 16, 44100});
    AudioOutput idle({2, 16, 48000});
    ASSERT_TRUE(running.startOutput());

    session::reportInterruption(session::INTERRUPTION_BEGIN);
    EXPECT_FALSE(running.isOutputStarted());
    EXPECT_FALSE(idle.isOutputStarted());
    EXPECT_FALSE(session::isActive());

    // A value other than INTERRUPTION_END must not start anything.
    session::reportInterruption(7);
    EXPECT_FALSE(running.isOutputStarted());

    session::reportInterruption(session::INTERRUPTION_END);
    EXPECT_TRUE(running.isOutputStarted());
    EXPECT_TRUE(idle.isOutputStarted()) << "every output that exists starts again";
    EXPECT_TRUE(session::isActive());
}

TEST(AudioOutput, TwoOutputsFeedTheirOwnSources) {
    AudioOutput first({2, 16, 44100});
    AudioOutput second({1, 16, 22050});
    ASSERT_TRUE(first.startOutput());
    ASSERT_TRUE(second.startOutput());
    const auto a = tone(0.05);
    const auto b = tone(0.05, 1, 22050);
    first.playClip(a, 1.0f, false, 0);
    second.playClip(b, 1.0f, false, 0);
    EXPECT_TRUE(eventually([&] { return !first.isClipPlaying(a.get()) && !second.isClipPlaying(b.get()); }));
}

TEST(AudioOutput, RestartsTheSourceWhenItRanDry) {
    AudioOutput output({2, 16, 44100});
    ASSERT_TRUE(output.startOutput());
    ALCcontext* context = output.impl().context();
    const ALuint source = output.impl().source();
    // OpenAL calls need a current context. Setting it for this thread alone leaves the feeder's
    // own context as it is.
    ASSERT_EQ(alcSetThreadContext(context), ALC_TRUE);
    alSourceStop(source); // as when the queue runs dry: every buffer processed, the source stopped
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    ALint state = 0;
    EXPECT_TRUE(eventually([&] {
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The output is destroyed when the test returns, so the thread lets go of its context first.
    alcSetThreadContext(nullptr);
}

TEST(AudioOutput, RunsSilentlyWhenTheDeviceDoesNotOpen) {
    support::LogCapture log;
    AudioOutputImpl::setDeviceName("no such sound device");
    lang::Ptr<AudioOutput> output = new AudioOutput({2, 16, 44100});
    // The name is a static setting, so it is put back as soon as the output is built, before
    // another output can pick it up.
    AudioOutputImpl::setDeviceName("");
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Audio",
                        "No audio device: \"no such sound device\" did not open, so the program runs silent"),
              1);
    EXPECT_TRUE(output->impl().isSilent());
    ASSERT_TRUE(output->startOutput());

    // The silent device still consumes sound in real time: a clip plays to its end, not sooner.
    const auto clip = tone(0.3);
    const auto start = std::chrono::steady_clock::now();
    output->playClip(clip, 1.0f, false, 0);
    EXPECT_TRUE(eventually([&] { return !output->isClipPlaying(clip.get()); }));
    // The bound is 50 ms short of the clip's length, because a clip stops playing once it is
    // mixed, which is ahead of the moment it would be heard.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST(AudioOutput, StartAndStopJoinTheFeederWhileClipsArePlayed) {
    lang::Ptr<AudioOutput> output = new AudioOutput({2, 16, 44100});
    const auto clip = tone(0.02);
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(output->startOutput());
        for (int i = 0; i < 3; ++i) {
            output->playClip(clip, 0.5f, i == 0, i);
            lang::Thread::sleep(7);
        }
        // A stopped output keeps its clips, so without this the looping instance would go on in
        // the next round.
        output->stopClip(clip.get());
        output->stopOutput();
    }
    ASSERT_TRUE(output->startOutput());
    // The loop keeps the feeder supplied, so the destructor has to end a thread that still has
    // work to do.
    output->playClip(clip, 1.0f, true, 0);
    lang::Thread::sleep(20);
    output = nullptr; // destroyed while started
}

} // namespace
