/*
 * Produces MP3 files by running an external encoder program on temporary WAV files. encode()
 * handles one clip: it writes the WAV beside the target, spawns the program, waits for it and
 * removes the WAV. encodeAll() spreads synthesis and encoding over several threads that draw clips
 * from a shared counter. The temporary name derives from the target path, so clips encoded
 * together need distinct paths.
 */
#include "Mp3Encoder.h"

#include "FileWriting.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bundlegen {
namespace {

void putLittleEndian(std::string& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

/// A canonical 44-byte-header WAV file of the samples.
void writeWav(const std::string& path, const Pcm& pcm) {
    const auto dataSize = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(pcm.channels);
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    putLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2); // PCM
    putLittleEndian(bytes, channels, 2);
    putLittleEndian(bytes, 44100, 4);
    // Bytes per second, 176400 for stereo; the next field is the bytes per frame, 4 for stereo.
    putLittleEndian(bytes, 44100 * channels * 2, 4);
    putLittleEndian(bytes, channels * 2, 2);
    putLittleEndian(bytes, 16, 2);
    bytes += "data";
    putLittleEndian(bytes, dataSize, 4);
    for (const std::int16_t sample : pcm.samples) {
        putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    }
    writeText(path, bytes);
}

} // namespace

void Mp3Encoder::encode(const Pcm& pcm, const std::string& mp3Path) const {
    const std::string wavPath = mp3Path + ".wav";
    writeWav(wavPath, pcm);
    const bool stereo = pcm.channels == 2;
    std::vector<std::string> arguments = {m_program, "--quiet", "-m", stereo ? "j" : "m",    "--resample",
                                          "44.1",    "--cbr",   "-b", stereo ? "128" : "96", "--noreplaygain",
                                          wavPath,   mp3Path};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // These pointers refer into the strings of `arguments`, which must stay unchanged until
        // the spawn call returns.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, m_program.c_str(), nullptr, nullptr, argv.data(), environ);
    int status = 0;
    // The outcome is only recorded here, so that the WAV is deleted before any of the checks below
    // throws.
    const bool waited = started == 0 && ::waitpid(child, &status, 0) == child;
    ::unlink(wavPath.c_str());
    if (started != 0) {
        // posix_spawnp returns its error number instead of setting errno.
        throw std::runtime_error("Cannot start " + m_program + ": " + std::strerror(started));
    }
    // A child ended by a signal has no exit status and counts as a failure as well.
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(m_program + " failed to encode " + mp3Path);
    }
}

void Mp3Encoder::encodeAll(const std::vector<std::pair<ClipRecipe, std::string>>& clips, int threads) const {
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    const auto work = [&] {
        // The atomic increment hands each index to one thread only, whatever their speed.
        for (std::size_t i = next++; i < clips.size(); i = next++) {
            try {
                encode(synthesise(clips[i].first), clips[i].second);
            } catch (const std::exception& e) {
                // An exception leaving a thread would end the program, so the first message is
                // kept and the remaining clips are still tried.
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (failure.empty()) {
                    failure = e.what();
                }
            }
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread works too: 4 threads means 3 workers, and 1 or less
    // means none.
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        // The workers use this function's locals by reference, so all must finish before `failure`
        // is read or the function returns.
        worker.join();
    }
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
}

} // namespace bundlegen
