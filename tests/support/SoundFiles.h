#pragma once

// Sound fixtures made by the tests themselves: WAV files chunk by chunk, PCM tones, and MP3 files encoded
// from them with `lame` (whose files mpg123 decodes to the exact sample count).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace support {

using Bytes = std::vector<unsigned char>;

inline void putLittle(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

/// One RIFF chunk: its id, its size (the payload's unless stated) and its payload, padded to an even
/// length as RIFF requires.
inline Bytes chunk(const std::string& id, const Bytes& payload, int64_t statedSize = -1) {
    Bytes out(id.begin(), id.end());
    putLittle(out, static_cast<uint32_t>(statedSize >= 0 ? statedSize : int64_t(payload.size())), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2)
        out.push_back(0);
    return out;
}

/// The payload of a "fmt " chunk: 16 bytes, plus `extra` zero bytes (2 for an 18-byte chunk).
inline Bytes fmtPayload(int tag, int channels, unsigned rate, int bits, int extra = 0) {
    Bytes out;
    const int blockAlign = channels * bits / 8;
    putLittle(out, uint32_t(tag), 2);
    putLittle(out, uint32_t(channels), 2);
    putLittle(out, rate, 4);
    putLittle(out, rate * uint32_t(blockAlign), 4);
    putLittle(out, uint32_t(blockAlign), 2);
    putLittle(out, uint32_t(bits), 2);
    out.resize(out.size() + size_t(extra), 0);
    return out;
}

/// "RIFF", the size of what follows, "WAVE" and the chunks.
inline Bytes riffWave(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes out{'R', 'I', 'F', 'F'};
    putLittle(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

/// A plain PCM WAV file.
inline Bytes wavFile(int channels, unsigned rate, int bits, const Bytes& pcm) {
    return riffWave({chunk("fmt ", fmtPayload(1, channels, rate, bits)), chunk("data", pcm)});
}

/// 16-bit little-endian PCM of the given samples.
inline Bytes pcm16(const std::vector<int16_t>& samples) {
    Bytes out;
    for (int16_t sample : samples)
        putLittle(out, uint16_t(sample), 2);
    return out;
}

/// `frames` frames of a sine of `frequency` Hz at `amplitude`, the same on every channel, 16 bits.
inline Bytes sine16(double frequency, unsigned rate, int channels, int frames, double amplitude) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(int16_t(std::lround(value)));
    }
    return pcm16(samples);
}

/// `frames` frames of a deterministic noise-like signal (a linear congruential sequence), 16 bits.
inline Bytes noise16(int channels, int frames, uint32_t seed = 1) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames * channels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples.push_back(int16_t(seed >> 16) / 4);
    }
    return pcm16(samples);
}

inline bool writeBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

inline Bytes readBytes(const std::string& path) {
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

/// Runs a program found on the PATH with `arguments` (no shell) and waits for it.
/// @return its exit status, or -1 when it could not run.
inline int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Encodes the WAV file `wavPath` to `mp3Path` with lame at 128 kbit/s.
/// @return true when lame succeeded.
inline bool encodeMp3(const std::string& wavPath, const std::string& mp3Path) {
    return runProgram({"lame", "--quiet", "-b", "128", wavPath, mp3Path}) == 0;
}

} // namespace support
