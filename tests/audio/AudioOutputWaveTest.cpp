// Proves that sound leaves the mixer: a child process of this test plays a 1 kHz tone for 0.5 s through
// OpenAL Soft's wave writer, and this test reads the file.

#include "audio/OpenAL/AudioOutputImpl.h"
#include "io/TestFiles.h"
#include "support/SoundFiles.h"
#include "support/WaveDriver.h"

#include <audio/AudioOutput.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <lang/Thread.h>
#include <string>
#include <vector>

namespace {

constexpr const char* TEST_NAME = "AudioOutputWave.AToneReachesTheWaveFile";
constexpr unsigned RATE = 44100;

/// The wave file this child writes: the "file" line of its OpenAL Soft configuration ($ALSOFT_CONF).
std::string waveFileOfThisChild() {
    const char* conf = std::getenv("ALSOFT_CONF");
    std::ifstream in(conf ? conf : "");
    const std::string key = "file = ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    }
    return "";
}

/// The bytes of `path` so far, 0 when it cannot be read.
std::uintmax_t sizeOf(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

/// The child's part: play the tone, wait until the wave file holds all of it, close the device.
void playTone() {
    const std::string wave = waveFileOfThisChild();
    ASSERT_FALSE(wave.empty()) << "no wave file in $ALSOFT_CONF";
    lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput({2, 16, RATE});
    ASSERT_TRUE(output->startOutput());
    const support::Bytes pcm = support::sine16(1000, RATE, 2, RATE / 2, 16000);
    lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(pcm.data(), int(pcm.size()), {2, 16, RATE});
    ASSERT_EQ(output->playClip(clip, 1.0f, false, 0), 0);
    for (int waited = 0; output->isClipPlaying(clip.get()) && waited < 300000; waited += 10)
        lang::Thread::sleep(10);
    ASSERT_FALSE(output->isClipPlaying(clip.get()));

    // The whole clip is mixed: what is left of it is in the output's queued buffers and the device's own,
    // which the wave writer empties into the file in real time (float32 stereo, 8 bytes a frame). Once the
    // file has grown by all of them, the tone is in it.
    const std::uintmax_t queuedFrames =
        std::uintmax_t(audio::AudioOutputImpl::BUFFER_COUNT) * output->impl().bufferBytes() / 4;
    // A quarter second: more than OpenAL Soft's own buffer, 3 periods of 1024 frames by default.
    const std::uintmax_t deviceFrames = RATE / 4;
    const std::uintmax_t target = sizeOf(wave) + (queuedFrames + deviceFrames) * 8;
    for (int waited = 0; sizeOf(wave) < target && waited < 300000; waited += 10)
        lang::Thread::sleep(10);
    ASSERT_GE(sizeOf(wave), target) << "the wave file stopped growing";
    output = nullptr; // closing the device completes the file
}

TEST(AudioOutputWave, AToneReachesTheWaveFile) {
    if (support::isWaveDriverChild()) {
        playTone();
        return;
    }

    io::test::TemporaryFolder folder;
    const std::string wave = folder / "out.wav";
    ASSERT_TRUE(support::runUnderWaveDriver(TEST_NAME, wave, folder / "alsoft.conf"))
        << "the child test failed";

    int channels = 0;
    const std::vector<float> left = support::firstChannelOfWave(support::readBytes(wave), channels);
    ASSERT_EQ(channels, 2);
    ASSERT_GT(left.size(), size_t(RATE / 2));

    // 10 ms windows: the loud ones are the tone (RMS of a sine of 16000 / 32768 is about 0.35). The pitch of
    // each loud window comes from the span between its first and last zero crossing, two per period; the
    // median of the windows is the tone's, whatever a window that a late buffer split in two says.
    const size_t window = RATE / 100;
    int loudWindows = 0;
    double loudEnergy = 0;
    std::vector<double> pitches;
    for (size_t start = 0; start + window <= left.size(); start += window) {
        double energy = 0;
        for (size_t i = start; i < start + window; ++i)
            energy += double(left[i]) * left[i];
        if (std::sqrt(energy / window) < 0.1)
            continue;
        ++loudWindows;
        loudEnergy += energy;
        size_t first = 0, last = 0;
        int crossings = 0;
        for (size_t i = start + 1; i < start + window; ++i) {
            if ((left[i - 1] < 0) != (left[i] < 0)) {
                first = crossings++ == 0 ? i : first;
                last = i;
            }
        }
        if (crossings >= 3)
            pitches.push_back((crossings - 1) / 2.0 / (double(last - first) / RATE));
    }
    ASSERT_GT(loudWindows, 0) << "nothing was heard";
    EXPECT_GT(std::sqrt(loudEnergy / (double(loudWindows) * window)), 0.3);
    EXPECT_NEAR(loudWindows, 50, 2) << "0.5 s of tone";
    ASSERT_FALSE(pitches.empty());
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    EXPECT_NEAR(pitches[pitches.size() / 2], 1000.0, 20.0) << "the tone kept its pitch";
}

} // namespace
