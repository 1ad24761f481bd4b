#include <audio/AudioClip.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <io/FileInputStream.h>
#include <mpg123.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// A streamed MP3 clip read to its end through audio::AudioClip::getData (the mixer's path: the feed
// decoder behind an io::FileInputStream), beside mpg123 reading the same file itself with mpg123_read.
// Both open the file and read 8192 bytes of PCM at a time. The files, encoded by lame from stereo noise at
// 44100 Hz, last 1, 4 and 16 seconds. Rates are in decoded bytes per second.

namespace {

constexpr int STEP = 8192;

void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i)));
}

/// A stereo 16-bit 44100 Hz WAV file of `frames` frames of noise.
void writeNoiseWav(const std::string& path, int frames) {
    std::string file = "RIFF";
    putLittle(file, uint32_t(36 + frames * 4), 4);
    file += "WAVEfmt ";
    putLittle(file, 16, 4);
    putLittle(file, 1, 2);
    putLittle(file, 2, 2);
    putLittle(file, 44100, 4);
    putLittle(file, 44100 * 4, 4);
    putLittle(file, 4, 2);
    putLittle(file, 16, 2);
    file += "data";
    putLittle(file, uint32_t(frames * 4), 4);
    uint32_t seed = 1;
    for (int i = 0; i < frames * 2; ++i) {
        seed = seed * 1664525u + 1013904223u;
        putLittle(file, uint32_t(int16_t(seed >> 16) / 4), 2);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(out);
}

/// Encodes a WAV file with lame at 128 kbit/s, as the tests do.
void encodeMp3(const std::string& wav, const std::string& mp3) {
    std::string program = "lame", quiet = "--quiet", rate = "-b", kbits = "128", in = wav, out = mp3;
    char* argv[] = {program.data(), quiet.data(), rate.data(), kbits.data(), in.data(), out.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("lame failed");
}

/// The MP3 file of `seconds` seconds, made once per process.
const std::string& mp3File(int seconds) {
    static std::string folder;
    static std::vector<std::string> files(17);
    if (folder.empty()) {
        char pattern[] = "/tmp/zelmar-mp3-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    std::string& file = files[size_t(seconds)];
    if (file.empty()) {
        const std::string wav = folder + "/" + std::to_string(seconds) + ".wav";
        file = folder + "/" + std::to_string(seconds) + ".mp3";
        writeNoiseWav(wav, 44100 * seconds);
        encodeMp3(wav, file);
        ::unlink(wav.c_str());
    }
    return file;
}

void Mp3Decode_Zelmar(benchmark::State& state) {
    const std::string& path = mp3File(int(state.range(0)));
    std::vector<unsigned char> buffer(STEP);
    int64_t bytes = 0;
    for (auto _ : state) {
        lang::Ptr<audio::AudioClip> clip =
            new audio::AudioClip(new io::FileInputStream(path), io::FILEFORMAT_MP3);
        audio::AudioClipCursor cursor;
        while (clip->getData(buffer.data(), STEP, cursor) > 0) {
        }
        bytes += cursor.position();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}

void Mp3Decode_mpg123(benchmark::State& state) {
    const std::string& path = mp3File(int(state.range(0)));
    std::vector<unsigned char> buffer(STEP);
    int64_t bytes = 0;
    mpg123_init();
    for (auto _ : state) {
        mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
        mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        if (mpg123_open(decoder, path.c_str()) != MPG123_OK) {
            state.SkipWithError("mpg123_open failed");
            break;
        }
        size_t done = 0;
        int result = MPG123_OK;
        while ((result = mpg123_read(decoder, buffer.data(), STEP, &done)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT)
            bytes += int64_t(done);
        bytes += int64_t(done);
        mpg123_close(decoder);
        mpg123_delete(decoder);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}

} // namespace

BENCHMARK(Mp3Decode_Zelmar)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(Mp3Decode_mpg123)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
