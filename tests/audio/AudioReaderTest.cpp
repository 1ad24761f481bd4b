/*
 * Checks that the audio reader turns WAV, MP3 and raw PCM streams into the right bytes, or fails
 * with the expected message. The WAV and raw tests build their input in memory; the MP3 tests
 * encode noise with the lame program, then check lengths and compare reads with each other, since
 * lossy coding does not give back the original bytes. Much of it turns on one rule: readData()
 * takes a byte offset, and the bytes at an offset must not depend on the size or order of earlier
 * reads.
 */
#include "io/TestFiles.h"
#include "support/ExceptionMessage.h"
#include "support/SoundFiles.h"

#include <algorithm>
#include <audio/AudioClip.h>
#include <audio/AudioReader.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count (its allocator interface header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using support::Bytes;
using support::chunk;
using support::fmtPayload;
using support::riffWave;

// Error messages name the stream by its class, which is why expected texts contain
// ByteArrayInputStream. Some callers pass temporaries, so the bytes must outlive the vector they
// came from.
lang::Ptr<io::InputStream> streamOf(const Bytes& bytes) {
    return new io::ByteArrayInputStream(bytes.data(), int(bytes.size()));
}

/// The bytes the process's heap holds for its callers (the sanitizer's own heap in a sanitizer build, where
/// the C library's heap counts nothing).
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks are mapped on their own and are missing from uordblks, so both figures are
    // needed.
    return heap.uordblks + heap.hblkhd;
#endif
}

/// Everything readData() delivers from offset 0, in steps of `step` bytes.
Bytes readAll(audio::AudioReader& reader, int step = 4096) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(step));
    // The offset is the count of bytes already collected, so reads join without gap or overlap: 12
    // bytes in steps of 5 come as 5, 5 and 2, and the read after that gets 0 and ends the loop.
    for (int got; (got = reader.readData(buffer.data(), int(out.size()), step)) > 0;)
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    return out;
}

const Bytes PCM = support::pcm16({1, -2, 300, -400, 5000, -6000});

struct WavCase {
    const char* name;
    Bytes file;
    /// The PCM read back, or empty when `error` is expected.
    Bytes pcm;
    const char* error;
};

TEST(AudioReaderWav, ReadsTheDataChunkOrNamesWhatIsWrong) {
    // RIFF chunks start at even offsets, so this payload of 5 bytes is followed by a pad byte. A
    // reader that skipped just 5 would look for the next chunk header one byte too early.
    const Bytes oddList = chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'});
    // A data chunk that claims 1 << 30 bytes is cut to the 12 that are there, and a file without
    // one opens as an empty sound. The format code has to be 1: 0xFFFE is refused even with 16-bit
    // samples behind it. A LIST chunk before fmt is skipped, but data before fmt is an error, as
    // the layout is not known yet.
    const WavCase cases[] = {
        {"plain", riffWave({chunk("fmt ", fmtPayload(1, 2, 44100, 16)), chunk("data", PCM)}), PCM, nullptr},
        {"LIST before fmt",
         riffWave({chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'a', 'b'}),
                   chunk("fmt ", fmtPayload(1, 2, 44100, 16)), chunk("data", PCM)}),
         PCM, nullptr},
        {"odd-sized LIST chunk, padded",
         riffWave({oddList, chunk("fmt ", fmtPayload(1, 2, 44100, 16)), chunk("data", PCM)}), PCM, nullptr},
        {"18-byte fmt", riffWave({chunk("fmt ", fmtPayload(1, 2, 44100, 16, 2)), chunk("data", PCM)}), PCM,
         nullptr},
        {"fmt longer than 128 bytes",
         riffWave({chunk("fmt ", fmtPayload(1, 2, 44100, 16, 150)), chunk("data", PCM)}), PCM, nullptr},
        {"data larger than the file",
         riffWave({chunk("fmt ", fmtPayload(1, 2, 44100, 16)), chunk("data", PCM, 1 << 30)}), PCM, nullptr},
        {"no data chunk", riffWave({chunk("fmt ", fmtPayload(1, 2, 44100, 16))}), Bytes{}, nullptr},
        {"IEEE float", riffWave({chunk("fmt ", fmtPayload(3, 2, 44100, 32)), chunk("data", PCM)}), Bytes{},
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3"},
        {"extensible", riffWave({chunk("fmt ", fmtPayload(0xFFFE, 2, 44100, 16, 24)), chunk("data", PCM)}),
         Bytes{}, "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe"},
        {"data before fmt", riffWave({chunk("data", PCM), chunk("fmt ", fmtPayload(1, 2, 44100, 16))}),
         Bytes{}, "Missing fmt chunk before data chunk in wav file"},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, Bytes{},
         "Only RIFF/WAVE sounds are currently supported"},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, Bytes{},
         "Only RIFF/WAVE sounds are currently supported"},
        {"cut inside the RIFF header", Bytes{'R', 'I', 'F', 'F', 4}, Bytes{},
         "Failed to read 12 bytes from ByteArrayInputStream"},
        {"cut inside a chunk header", riffWave({Bytes{'f', 'm', 't'}}), Bytes{},
         "Failed to read 8 bytes from ByteArrayInputStream"},
        {"fmt shorter than its fields", riffWave({chunk("fmt ", Bytes(10, 0)), chunk("data", PCM)}), Bytes{},
         "Invalid fmt chunk of 10 bytes in ByteArrayInputStream"},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error) {
            EXPECT_EQ(support::messageOf<lang::Exception>(
                          [&] { audio::AudioReader reader(streamOf(c.file), io::FILEFORMAT_WAV); }),
                      c.error);
            continue;
        }
        audio::AudioReader reader(streamOf(c.file), io::FILEFORMAT_WAV);
        EXPECT_EQ(reader.dataSize(), int(c.pcm.size()));
        // Steps of 5 bytes end inside samples and frames, which readData() has to allow.
        EXPECT_EQ(readAll(reader, 5), c.pcm);
    }
}

TEST(AudioReaderWav, ReportsTheFormatOfTheFmtChunk) {
    audio::AudioReader reader(streamOf(support::wavFile(1, 22050, 8, Bytes(10, 128))), io::FILEFORMAT_WAV);
    EXPECT_EQ(reader.audioFormat(), 1);
    EXPECT_EQ(reader.channels(), 1);
    EXPECT_EQ(reader.sampleRate(), 22050u);
    // 22050 frames a second of one 8-bit channel: a frame is a single byte, so byte rate and
    // sample rate are equal.
    EXPECT_EQ(reader.byteRate(), 22050);
    EXPECT_EQ(reader.blockAlign(), 1);
    EXPECT_EQ(reader.bitsPerSample(), 8);
    EXPECT_EQ(reader.dataSize(), 10);
}

// The sound is 12 bytes long. A read at 8 gets the remaining 4, one at 12 or beyond gets 0, and a
// negative offset or length also gives 0 instead of an exception.
TEST(AudioReaderWav, ReadsNothingAtOrPastTheEndAndOnlyWhatIsLeftAcrossIt) {
    audio::AudioReader reader(streamOf(support::wavFile(2, 44100, 16, PCM)), io::FILEFORMAT_WAV);
    unsigned char buffer[64];
    struct {
        int offset, length, expected;
    } const reads[] = {
        {0, 64, 12}, {8, 64, 4}, {12, 64, 0}, {13, 64, 0}, {1000, 4, 0}, {-4, 4, 0}, {0, -1, 0}, {0, 0, 0},
    };
    for (const auto& read : reads) {
        EXPECT_EQ(reader.readData(buffer, read.offset, read.length), read.expected)
            << "offset " << read.offset << " length " << read.length;
    }
}

TEST(AudioReaderRaw, TakesTheLayoutItIsGiven) {
    const Bytes pcm(88200, 0);
    audio::AudioClip clip(pcm.data(), int(pcm.size()), audio::AudioConfiguration{2, 16, 44100});
    EXPECT_EQ(clip.audioFormat(), 1);
    EXPECT_EQ(clip.byteRate(), 176400);
    EXPECT_EQ(clip.blockAlign(), 4);
    EXPECT_EQ(clip.dataSize(), 88200);
}

// A known format that is not sound and an unknown format fail with different messages. Raw PCM
// needs a layout given with it, as in the reset test below.
TEST(AudioReader, RefusesFormatsItDoesNotDecode) {
    EXPECT_EQ(support::messageOf<io::IOException>(
                  [] { audio::AudioReader reader(streamOf(PCM), io::FILEFORMAT_PNG); }),
              "Unsupported audio file format while reading ByteArrayInputStream");
    EXPECT_EQ(support::messageOf<io::IOException>(
                  [] { audio::AudioReader reader(streamOf(PCM), io::FILEFORMAT_UNKNOWN); }),
              "Unsupported audio format ByteArrayInputStream")
        << "bytes of no known format are not taken for raw PCM";
}

// The rows sit on the limits: 384000 Hz passes and 384001 Hz does not. 4294967295 would turn into
// -1 in a signed type, so the message also shows that the rate stays unsigned.
TEST(AudioReader, RefusesALayoutTheMixerCannotPlay) {
    const struct {
        int channels, bits;
        unsigned rate;
        // The message up to the stream's name, which is added below; null for a layout that is
        // accepted.
        const char* error;
    } cases[] = {
        {1, 8, 1, nullptr},
        {2, 32, 384000, nullptr},
        {3, 16, 44100, "Unsupported audio layout of 3 channels, 16 bits per sample and 44100 Hz in "},
        {0, 16, 44100, "Unsupported audio layout of 0 channels, 16 bits per sample and 44100 Hz in "},
        {2, 24, 44100, "Unsupported audio layout of 2 channels, 24 bits per sample and 44100 Hz in "},
        {2, 0, 44100, "Unsupported audio layout of 2 channels, 0 bits per sample and 44100 Hz in "},
        {2, 16, 0, "Unsupported audio layout of 2 channels, 16 bits per sample and 0 Hz in "},
        {2, 16, 384001, "Unsupported audio layout of 2 channels, 16 bits per sample and 384001 Hz in "},
        {1, 16, 4294967295u,
         "Unsupported audio layout of 1 channels, 16 bits per sample and 4294967295 Hz in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " " << c.bits << " " << c.rate);
        const Bytes file = support::wavFile(c.channels, c.rate, c.bits, Bytes(48, 1));
        const audio::AudioConfiguration layout{c.channels, c.bits, c.rate};
        if (!c.error) {
            EXPECT_EQ(audio::AudioReader(streamOf(file), io::FILEFORMAT_WAV).dataSize(), 48);
            EXPECT_EQ(audio::AudioReader(streamOf(Bytes(48, 1)), layout).dataSize(), 48);
            continue;
        }
        const std::string expected = std::string(c.error) + "ByteArrayInputStream";
        EXPECT_EQ(support::messageOf<lang::Exception>(
                      [&] { audio::AudioReader reader(streamOf(file), io::FILEFORMAT_WAV); }),
                  expected);
        // A clip made from memory is expected to report the same text, stream name included, as a
        // reader of a WAV file.
        EXPECT_EQ(support::messageOf<lang::Exception>(
                      [&] { audio::AudioClip clip(Bytes(48, 1).data(), 48, layout); }),
                  expected);
    }
}

TEST(AudioReader, CutsTheDataToWholeFrames) {
    const audio::AudioConfiguration* const wav = nullptr;
    const audio::AudioConfiguration stereo16{2, 16, 44100}, stereo8{2, 8, 44100};
    const struct {
        const char* name;
        Bytes bytes;
        /// The layout of raw PCM; null for a WAV file.
        const audio::AudioConfiguration* raw;
        // The size rounded down to a multiple of channels x bits / 8: 11 bytes of 16-bit stereo
        // give 8, 15 bytes of 32-bit stereo give 8, and 7 bytes of 8-bit stereo give 6.
        int dataSize;
    } cases[] = {
        {"stereo 16-bit WAV", support::wavFile(2, 44100, 16, Bytes(11, 1)), wav, 8},
        {"mono 16-bit WAV", support::wavFile(1, 44100, 16, Bytes(11, 1)), wav, 10},
        {"stereo 32-bit WAV", support::wavFile(2, 44100, 32, Bytes(15, 1)), wav, 8},
        {"mono 8-bit WAV", support::wavFile(1, 44100, 8, Bytes(11, 1)), wav, 11},
        {"stereo 16-bit raw", Bytes(7, 1), &stereo16, 4},
        {"stereo 8-bit raw", Bytes(7, 1), &stereo8, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<audio::AudioReader> reader =
            c.raw ? new audio::AudioReader(streamOf(c.bytes), *c.raw)
                  : new audio::AudioReader(streamOf(c.bytes), io::FILEFORMAT_WAV);
        EXPECT_EQ(reader->dataSize(), c.dataSize);
        EXPECT_EQ(readAll(*reader).size(), size_t(c.dataSize));
    }
}

TEST(AudioReader, ResetReadsTheNewStreamAndAFailureLeavesNoSound) {
    audio::AudioReader reader(streamOf(support::wavFile(2, 44100, 16, PCM)), io::FILEFORMAT_WAV);
    // With a layout given, an unknown format is read as raw PCM, which is how 40 bytes become 40
    // mono 8-bit frames.
    reader.reset(streamOf(Bytes(40, 7)), io::FILEFORMAT_UNKNOWN, audio::AudioConfiguration{1, 8, 8000});
    EXPECT_EQ(reader.channels(), 1);
    EXPECT_EQ(reader.dataSize(), 40);

    // Two bytes are too few for the RIFF header. The sound loaded before must be gone after the
    // failure, and the reader must still answer reads, with 0 bytes.
    EXPECT_THROW(reader.reset(streamOf(Bytes{'R', 'I'}), io::FILEFORMAT_WAV, {}), io::IOException);
    EXPECT_EQ(reader.dataSize(), 0);
    unsigned char buffer[8];
    EXPECT_EQ(reader.readData(buffer, 0, 8), 0);
}

TEST(AudioClip, TwoCursorsReadOneStreamedClipAtTheirOwnPlaces) {
    const Bytes pcm = support::noise16(2, 1000);
    lang::Ptr<audio::AudioClip> clip =
        new audio::AudioClip(streamOf(support::wavFile(2, 44100, 16, pcm)), io::FILEFORMAT_WAV);
    // The place in the sound is kept by the cursor and not by the clip, so both start at 0 and
    // neither's reads move the other.
    audio::AudioClipCursor first, second;
    Bytes a(100), b(100);
    ASSERT_EQ(clip->getData(a.data(), 100, first), 100);
    ASSERT_EQ(clip->getData(b.data(), 60, second), 60);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 60), Bytes(b.begin(), b.begin() + 60));
    ASSERT_EQ(clip->getData(a.data(), 100, first), 100);
    // The second cursor continues at 60, although the first has meanwhile read the same clip up to
    // 200.
    ASSERT_EQ(clip->getData(b.data(), 100, second), 100);
    EXPECT_EQ(Bytes(a.begin(), a.end()), Bytes(pcm.begin() + 100, pcm.begin() + 200));
    EXPECT_EQ(Bytes(b.begin(), b.end()), Bytes(pcm.begin() + 60, pcm.begin() + 160));
    EXPECT_EQ(first.position(), 200);
    EXPECT_EQ(second.position(), 160);
}

/// MP3 fixtures encoded by lame from noise-like PCM.
class AudioReaderMp3 : public ::testing::Test {
protected:
    /// An MP3 file of `frames` frames of `channels` channels at `rate`, of the noise that `seed` starts;
    /// its path.
    std::string encode(const std::string& name, int frames, int channels = 2, unsigned rate = 44100,
                       uint32_t seed = 1) {
        const std::string wav = m_folder / (name + ".wav");
        const std::string mp3 = m_folder / (name + ".mp3");
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_TRUE(support::writeBytes(
            wav, support::wavFile(channels, rate, 16, support::noise16(channels, frames, seed))));
        EXPECT_TRUE(support::encodeMp3(wav, mp3)) << "lame failed";
        return mp3;
    }

    /// As encode(), at `kbits` kbit/s.
    std::string encodeAt(const std::string& name, int frames, int channels, unsigned rate, int kbits) {
        const std::string wav = m_folder / (name + ".wav");
        const std::string mp3 = m_folder / (name + ".mp3");
        EXPECT_TRUE(support::writeBytes(
            wav, support::wavFile(channels, rate, 16, support::noise16(channels, frames, 1))));
        EXPECT_EQ(support::runProgram({"lame", "--quiet", "-b", std::to_string(kbits), wav, mp3}), 0);
        return mp3;
    }

    static lang::Ptr<io::InputStream> open(const std::string& path) { return new io::FileInputStream(path); }

    io::test::TemporaryFolder m_folder;
};

// The length is not known before decoding, hence -1. 2500 frames x 4 bytes = 10000, so the samples
// that the encoder adds at the start and end must be taken off again.
TEST_F(AudioReaderMp3, ReportsUnknownSizeAnd16BitsAndDecodesTheExactLength) {
    audio::AudioReader reader(open(encode("short", 2500)), io::FILEFORMAT_MP3);
    EXPECT_EQ(reader.dataSize(), -1);
    EXPECT_EQ(reader.bitsPerSample(), 16);
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.sampleRate(), 44100u);
    EXPECT_EQ(reader.audioFormat(), 0);
    EXPECT_EQ(readAll(reader).size(), 10000u);
}

TEST_F(AudioReaderMp3, SeeksBackToTheStartAfterReadingFurtherOn) {
    audio::AudioReader reader(open(encode("long", 44100)), io::FILEFORMAT_MP3);
    Bytes first(4096), later(4096), again(4096);
    ASSERT_EQ(reader.readData(first.data(), 0, 4096), 4096);
    // Byte 100000 is frame 25000, well past the first read, so the next read at 0 has to go back.
    ASSERT_EQ(reader.readData(later.data(), 100000, 4096), 4096);
    ASSERT_EQ(reader.readData(again.data(), 0, 4096), 4096);
    EXPECT_EQ(again, first);
    // Guards against a reader that ignores the offset, which would pass the check above.
    EXPECT_NE(later, first);

    // A forward seek gives the bytes that reading straight through gets there.
    Bytes whole = readAll(reader);
    ASSERT_EQ(whole.size(), 44100u * 4);
    ASSERT_EQ(reader.readData(later.data(), 100000, 4096), 4096);
    const Bytes straight(whole.begin() + 100000, whole.begin() + 104096);
    EXPECT_EQ(later, straight);
}

TEST_F(AudioReaderMp3, AReReadFromTheStartGivesTheSameSamples) {
    // Decoding this noise again after a seek differed in the last bit of a few samples.
    audio::AudioReader reader(open(encode("again", 44100)), io::FILEFORMAT_MP3);
    const Bytes first = readAll(reader);
    ASSERT_EQ(first.size(), 44100u * 4);
    EXPECT_EQ(readAll(reader), first);
    EXPECT_EQ(readAll(reader, 1000), first);
}

/// The MP3 files that the read tests go over: a second of sound each.
struct Mp3Kind {
    const char* name;
    int channels;
    unsigned rate;
    int kbits;
    /// Bytes of one second of the kind's sound.
    int second() const { return channels * 2 * int(rate); }
};

const Mp3Kind MP3_KINDS[] = {
    {"stereo, 128 kbit/s at 44,100 Hz", 2, 44100, 128},
    {"stereo, 8 kbit/s at 8,000 Hz", 2, 8000, 8},
    // A decoder that is sought back to a frame here gives other bytes than one read straight on.
    {"mono, 64 kbit/s at 22,050 Hz", 1, 22050, 64},
    {"mono, 32 kbit/s at 8,000 Hz", 1, 8000, 32},
};

TEST_F(AudioReaderMp3, TheBytesAreTheSameWhateverTheReadSizes) {
    // One frame of lame's (4,608 bytes of stereo sound at 44,100 Hz), a few frames, and a second of sound.
    std::vector<std::pair<std::string, int>> files = {{encode("frame", 1152), 4608},
                                                      {encode("few", 5000), 20000}};
    for (const Mp3Kind& kind : MP3_KINDS) {
        // Names such as 2x44100 differ for each kind; with one name the files would overwrite each
        // other before the loop below reads them.
        const std::string name = std::to_string(kind.channels) + "x" + std::to_string(kind.rate);
        files.emplace_back(encodeAt(name, int(kind.rate), kind.channels, kind.rate, kind.kbits),
                           kind.second());
    }
    for (const auto& [file, bytes] : files) {
        SCOPED_TRACE(file);
        audio::AudioReader reader(open(file), io::FILEFORMAT_MP3);
        // lame's padding at 8,000 Hz is not all taken off: the sound is a little longer than the input.
        Bytes whole(size_t(bytes) + 16384);
        // A single read gives the reference. The buffer is made too long on purpose and then
        // shrunk to what came.
        whole.resize(size_t(reader.readData(whole.data(), 0, int(whole.size()))));
        ASSERT_GE(int(whole.size()), bytes);
        const int size = int(whole.size());
        // The sizes lie around a sample (1, 2, 3), around the 4608 bytes of a stereo MP3 frame
        // (4607, 4609) and at the whole sound, so reads end in places where decoded data has to be
        // carried over to the next one.
        for (const int step : {1, 2, 3, 7, 333, 1151, 4096, 4607, 4609, size}) {
            SCOPED_TRACE(step);
            audio::AudioReader fresh(open(file), io::FILEFORMAT_MP3);
            // A new reader decodes straight through, while the shared one is at the end from the
            // read before and has to go back to 0.
            EXPECT_EQ(readAll(fresh, step), whole);
            EXPECT_EQ(readAll(reader, step), whole) << "read again";
        }
    }
}

TEST_F(AudioReaderMp3, AReadAtAnOffsetIsTheSameWhateverWasReadBefore) {
    for (const Mp3Kind& kind : MP3_KINDS) {
        SCOPED_TRACE(kind.name);
        const int size = kind.second();
        const std::string file = encodeAt("offsets", int(kind.rate), kind.channels, kind.rate, kind.kbits);
        audio::AudioReader straight(open(file), io::FILEFORMAT_MP3);
        Bytes whole(size);
        ASSERT_EQ(straight.readData(whole.data(), 0, size), size);
        // What a reader did before the read under test. The entries leave it in different places:
        // unused, at the end, exactly at the offset, or somewhere before or after it.
        const struct {
            const char* name;
            bool stepsUpToTheOffset;                 // first read up to the offset, 1,153 bytes at a time
            std::vector<std::pair<int, int>> before; // then these reads: offset (below 0: before the offset
                                                     // by that much) and length
        } histories[] = {
            {"nothing", false, {}},
            {"the whole sound", false, {{0, size}}},
            {"up to the offset, one odd size at a time", true, {}},
            {"the end", false, {{size - 1000, 1000}}},
            {"a little before the offset", false, {{-5000, 1000}}},
            {"a little after the offset", false, {{size / 2, 7}}},
            {"the start, then further on", false, {{0, 100}, {size / 2, 333}}},
            {"further on, then a little before the offset", false, {{size - 4096, 4096}, {-9000, 1}}},
        };
        // 1 and 4607 fall inside a sample, 4608 is one frame of the 44,100 Hz kind and 9217 a byte
        // past two. The shortest kind has 16000 bytes, so 9217 + 4096 = 13313 still fits.
        for (const int offset : {1, 4607, 4608, 9217, size / 5, size / 2 - 4096, size - 4096}) {
            const Bytes expected(whole.begin() + offset, whole.begin() + offset + 4096);
            for (const auto& history : histories) {
                SCOPED_TRACE(std::to_string(offset) + " after reading " + history.name);
                audio::AudioReader reader(open(file), io::FILEFORMAT_MP3);
                Bytes buffer(size);
                // Each read is cut to offset - at, so the last ends exactly at the offset. The
                // assertion also stops the loop at a read of 0, which would never move on.
                for (int at = 0, got; history.stepsUpToTheOffset && at < offset; at += got)
                    ASSERT_GT(got = reader.readData(buffer.data(), at, std::min(1153, offset - at)), 0);
                for (const auto& [relative, length] : history.before) {
                    // A negative entry counts back from the offset and stops at 0: -5000 at offset
                    // 4608 reads from 0.
                    const int at = relative < 0 ? std::max(offset + relative, 0) : relative;
                    reader.readData(buffer.data(), at, length);
                }
                buffer.resize(4096);
                ASSERT_EQ(reader.readData(buffer.data(), offset, 4096), 4096);
                EXPECT_EQ(buffer, expected);
            }
        }
    }
}

TEST_F(AudioReaderMp3, PlayPositionsReadInTurnEachGetTheirBytes) {
    // As the mixer reads a clip that plays several times at once: a period of each position in turn.
    const std::string file = encode("turns", 44100);
    audio::AudioReader straight(open(file), io::FILEFORMAT_MP3);
    const Bytes whole = readAll(straight);
    ASSERT_EQ(whole.size(), 44100u * 4);
    // Tries counts at and just above MP3_DECODERS. Position i starts at 20001 x i and moves on by
    // 20 x 4410 = 88200 bytes, which has to stay within the sound's 176400. That holds up to i =
    // 4, so an MP3_DECODERS above 4 needs a longer sound or closer starts.
    for (const int positions : {2, audio::AudioReader::MP3_DECODERS, audio::AudioReader::MP3_DECODERS + 1}) {
        SCOPED_TRACE(positions);
        audio::AudioReader reader(open(file), io::FILEFORMAT_MP3);
        std::vector<int> at;
        for (int i = 0; i < positions; ++i)
            at.push_back(i * 20000 + i);
        Bytes buffer(4410);
        for (int period = 0; period < 20; ++period) {
            for (int& position : at) {
                const int got = reader.readData(buffer.data(), position, int(buffer.size()));
                ASSERT_EQ(got, int(buffer.size()));
                ASSERT_EQ(Bytes(buffer.begin(), buffer.end()),
                          Bytes(whole.begin() + position, whole.begin() + position + got));
                position += got;
            }
        }
    }
}

TEST_F(AudioReaderMp3, AReaderHoldsNoDecoderUntilItIsRead) {
    const std::string file = encode("held", 4410);
    // The first reader brings in what the library keeps for good.
    audio::AudioReader first(open(file), io::FILEFORMAT_MP3);
    const std::size_t before = heapInUse();
    std::vector<lang::Ptr<audio::AudioReader>> readers;
    for (int i = 0; i < 8; ++i)
        readers.push_back(new audio::AudioReader(open(file), io::FILEFORMAT_MP3));
    const std::size_t unread = heapInUse() - before;
    Bytes pcm(4096);
    for (const lang::Ptr<audio::AudioReader>& reader : readers)
        ASSERT_EQ(reader->readData(pcm.data(), 0, 4096), 4096);
    // Includes what the readers held before they were read, as both figures start from the same
    // baseline; the unread share must be under a quarter of it.
    const std::size_t read = heapInUse() - before;
    EXPECT_LT(unread * 4, read) << unread << " bytes for the unread readers, " << read << " once read";
    Bytes firstPcm(4096);
    ASSERT_EQ(first.readData(firstPcm.data(), 0, 4096), 4096);
    // pcm holds the last reader's bytes, which have to equal those of the reader that waited
    // unread while the others were decoding.
    EXPECT_EQ(pcm, firstPcm);
}

TEST_F(AudioReaderMp3, AStreamThatChangesLayoutEndsWhereItChanges) {
    const Bytes stereo = support::readBytes(encode("stereo", 22050));
    const Bytes mono = support::readBytes(encode("mono", 11025, 1, 22050, 7));
    const struct {
        const char* name;
        std::vector<Bytes> parts;
        int channels;
        unsigned rate;
    } cases[] = {
        {"stereo at 44100 Hz, then mono at 22050 Hz", {stereo, mono}, 2, 44100},
        {"mono at 22050 Hz, then stereo at 44100 Hz", {mono, stereo}, 1, 22050},
        {"and back again", {mono, stereo, mono}, 1, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        for (const Bytes& part : c.parts)
            file.insert(file.end(), part.begin(), part.end());
        const Bytes& first = c.parts.front();
        audio::AudioReader alone(streamOf(first), io::FILEFORMAT_MP3);
        // The first part decoded alone is the reference: the joined file has to sound as if
        // nothing followed.
        const Bytes expected = readAll(alone);

        audio::AudioReader reader(streamOf(file), io::FILEFORMAT_MP3);
        EXPECT_EQ(reader.channels(), c.channels);
        EXPECT_EQ(reader.sampleRate(), c.rate);
        // Whatever the read size, the sound is the first part's, and reading it again gives it again.
        for (int step : {4096, 1000, 7, 4096}) {
            SCOPED_TRACE(step);
            EXPECT_EQ(readAll(reader, step), expected);
        }
        // Seeks back and forth, also past the change, stay within the first part and give its bytes.
        const int size = int(expected.size());
        // size + 5000 and 999999 lie past the end, and 40000 does so for the mono part, which is
        // about 22050 bytes long. After the first two, the next offset is inside the sound again
        // and has to be found.
        for (int offset : {size - 100, 0, size + 5000, 1236, 999999, 0, 40000}) {
            SCOPED_TRACE(offset);
            Bytes buffer(4096);
            buffer.resize(size_t(reader.readData(buffer.data(), offset, 4096)));
            ASSERT_EQ(int(buffer.size()), std::clamp(size - offset, 0, 4096));
            // Past the end there is no range in expected to compare with; forming those iterators
            // would be undefined.
            if (!buffer.empty()) {
                EXPECT_EQ(buffer,
                          Bytes(expected.begin() + offset, expected.begin() + offset + long(buffer.size())));
            }
        }
    }
}

TEST_F(AudioReaderMp3, ATruncatedFileEndsInsteadOfWaitingForInput) {
    const Bytes file = support::readBytes(encode("cut", 44100));
    struct {
        const char* name;
        size_t keep;
    } const cuts[] = {{"half", file.size() / 2}, {"after a few frames", 3000}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const Bytes part(file.begin(), file.begin() + long(cut.keep));
        audio::AudioReader reader(streamOf(part), io::FILEFORMAT_MP3);
        // readAll() returns only after a read gives no bytes, so coming this far shows that the
        // decoder does not wait for more input.
        const size_t decoded = readAll(reader).size();
        EXPECT_LT(decoded, 44100u * 4);
        // Reading at the end, or seeking past it, ends as well.
        unsigned char buffer[64];
        EXPECT_EQ(reader.readData(buffer, int(decoded), 64), 0);
        // This offset lies in the last 64 bytes of the uncut sound, past what the cut file holds.
        EXPECT_EQ(reader.readData(buffer, 44100 * 4 - 64, 64), 0);
    }
}

TEST_F(AudioReaderMp3, AFileWithoutAFrameFailsItsHeader) {
    const Bytes file = support::readBytes(encode("head", 4410));
    // The first 100 bytes of a valid file are too few for a frame, then come no bytes at all, then
    // 6000 bytes of plain noise. All three give the same message from the constructor.
    const Bytes cases[] = {Bytes(file.begin(), file.begin() + 100), Bytes(), support::noise16(1, 3000)};
    for (const Bytes& bytes : cases) {
        EXPECT_EQ(support::messageOf<io::IOException>(
                      [&] { audio::AudioReader reader(streamOf(bytes), io::FILEFORMAT_MP3); }),
                  "Failed to read MP3 header while reading ByteArrayInputStream");
    }
}

} // namespace
