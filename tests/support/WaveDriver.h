#pragma once

// Hears what a test plays: the test runs itself again in a child process whose OpenAL Soft writes its
// output into a WAV file (the "wave" driver, chosen through ALSOFT_CONF for that process only), and the
// parent reads the file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <support/SoundFiles.h>
#include <sys/wait.h>
#include <vector>

namespace support {

/// The environment variable that tells the child process what it is.
constexpr const char* WAVE_CHILD_VARIABLE = "ZELMAR_AUDIO_WAVE_CHILD";

/// True in the child process that `runUnderWaveDriver` starts.
inline bool isWaveDriverChild() {
    return std::getenv(WAVE_CHILD_VARIABLE) != nullptr;
}

/// Runs the test `testName` ("Suite.Name") of this program again in a child process whose sound goes to
/// `waveFile` (float32 samples, stereo, 44100 Hz), with `configFile` written for it. Returns true when the
/// child exits with status 0.
inline bool runUnderWaveDriver(const std::string& testName, const std::string& waveFile,
                               const std::string& configFile) {
    const std::string text = "[general]\ndrivers = wave\nsample-type = float32\nfrequency = 44100\n"
                             "channels = stereo\n[wave]\nfile = " +
                             waveFile + "\n";
    if (!writeBytes(configFile, Bytes(text.begin(), text.end())))
        return false;

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ALSOFT_", 0) != 0)
            environment.push_back(variable);
    }
    environment.push_back("ALSOFT_CONF=" + configFile);
    environment.push_back("ALSOFT_DRIVERS=wave");
    environment.push_back(std::string(WAVE_CHILD_VARIABLE) + "=1");
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The float samples of the first channel of a float32 WAV file written by the wave driver; `channels`
/// receives the file's channel count (0 when it has no "fmt " chunk).
inline std::vector<float> firstChannelOfWave(const Bytes& file, int& channels) {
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

} // namespace support
