// Proves that sound leaves the mixer: a child process of this test runs OpenAL Soft's wave writer (chosen
// through ALSOFT_CONF for that process only), plays a 1 kHz tone for 0.5 s, and this test reads the file.

#include "io/TestFiles.h"
#include "support/SoundFiles.h"

#include <audio/AudioOutput.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/Thread.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr const char* CHILD_VARIABLE = "ZELMAR_AUDIO_WAVE_CHILD";
constexpr const char* TEST_NAME = "AudioOutputWave.AToneReachesTheWaveFile";
constexpr unsigned RATE = 44100;

/// The child's part: play the tone, wait until it has been heard, close the device.
void playTone() {
    lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput({2, 16, RATE});
    ASSERT_TRUE(output->startOutput());
    const support::Bytes pcm = support::sine16(1000, RATE, 2, RATE / 2, 16000);
    lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(pcm.data(), int(pcm.size()), {2, 16, RATE});
    ASSERT_EQ(output->playClip(clip, 1.0f, false, 0), 0);
    for (int waited = 0; output->isClipPlaying(clip.get()) && waited < 3000; waited += 10)
        lang::Thread::sleep(10);
    ASSERT_FALSE(output->isClipPlaying(clip.get()));
    lang::Thread::sleep(500); // the queued buffers and the device's own still have to play
    output = nullptr;         // closing the device completes the file
}

/// The float samples of the first channel of a float32 WAV file written by the wave writer.
std::vector<float> firstChannel(const support::Bytes& file, int& channels) {
    std::vector<float> samples;
    channels = 0;
    size_t position = 12;
    while (position + 8 <= file.size()) {
        const std::string id(file.begin() + long(position), file.begin() + long(position) + 4);
        uint32_t size = 0;
        std::memcpy(&size, file.data() + position + 4, 4);
        position += 8;
        if (id == "fmt ") {
            channels = file[position + 2] | file[position + 3] << 8;
        } else if (id == "data") {
            const size_t end = std::min(file.size(), position + size);
            for (size_t at = position; channels > 0 && at + 4 * size_t(channels) <= end;
                 at += 4 * size_t(channels)) {
                float value = 0;
                std::memcpy(&value, file.data() + at, 4);
                samples.push_back(value);
            }
            break;
        }
        position += size + (size & 1);
    }
    return samples;
}

TEST(AudioOutputWave, AToneReachesTheWaveFile) {
    if (std::getenv(CHILD_VARIABLE)) {
        playTone();
        return;
    }

    io::test::TemporaryFolder folder;
    const std::string wave = folder / "out.wav";
    const std::string config = folder / "alsoft.conf";
    const std::string text =
        "[general]\ndrivers = wave\nsample-type = float32\nfrequency = 44100\nchannels = stereo\n"
        "[wave]\nfile = " +
        wave + "\n";
    ASSERT_TRUE(support::writeBytes(config, support::Bytes(text.begin(), text.end())));

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ALSOFT_", 0) != 0)
            environment.push_back(variable);
    }
    environment.push_back("ALSOFT_CONF=" + config);
    environment.push_back("ALSOFT_DRIVERS=wave");
    environment.push_back(std::string(CHILD_VARIABLE) + "=1");
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + TEST_NAME;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child test failed";

    int channels = 0;
    const std::vector<float> left = firstChannel(support::readBytes(wave), channels);
    ASSERT_EQ(channels, 2);
    ASSERT_GT(left.size(), size_t(RATE / 2));

    // 10 ms windows: the loud ones are the tone (RMS of a sine of 16000 / 32768 is about 0.35).
    const size_t window = RATE / 100;
    int loudWindows = 0, crossings = 0;
    double loudEnergy = 0;
    for (size_t start = 0; start + window <= left.size(); start += window) {
        double energy = 0;
        for (size_t i = start; i < start + window; ++i)
            energy += double(left[i]) * left[i];
        if (std::sqrt(energy / window) < 0.1)
            continue;
        ++loudWindows;
        loudEnergy += energy;
        for (size_t i = start + 1; i < start + window; ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
    }
    ASSERT_GT(loudWindows, 0) << "nothing was heard";
    EXPECT_GT(std::sqrt(loudEnergy / (double(loudWindows) * window)), 0.3);
    EXPECT_NEAR(loudWindows, 50, 2) << "0.5 s of tone";
    // Two zero crossings per period of 1 kHz: the tone kept its pitch.
    EXPECT_NEAR(crossings / (loudWindows * 0.01), 2000.0, 60.0);
}

} // namespace
