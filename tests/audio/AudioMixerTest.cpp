/*
 * Plays small hand-made clips through a mixer and compares the samples it writes with values
 * worked out by hand. Clips are built from sample lists, started with playClip() on a running
 * mixer and pulled out through mixOnce(), so no sound device or thread takes part. A call to
 * mixOnce() is also what moves the playing instances on: a finished clip is dropped by a later
 * mix, not when its last sample is delivered.
 */
#include "support/ExceptionMessage.h"
#include "support/LogCapture.h"
#include "support/SoundFiles.h"

#include <audio/AudioMixer.h>
#include <cstring>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <stdexcept>

namespace {

using audio::AudioClip;
using audio::AudioConfiguration;
using support::Bytes;

lang::Ptr<AudioClip> rawClip(const Bytes& pcm, const AudioConfiguration& configuration) {
    return new AudioClip(pcm.data(), int(pcm.size()), configuration);
}

// Samples are interleaved: with two channels, {1001, -3, 32767, 32767} is two frames. The PCM is a
// temporary that dies on return, so the tests depend on the clip holding its own bytes.
lang::Ptr<AudioClip> clip16(const std::vector<int16_t>& samples, int channels, unsigned rate = 44100) {
    return rawClip(support::pcm16(samples), {channels, 16, rate});
}

lang::Ptr<AudioClip> clip8(const Bytes& samples, int channels, unsigned rate = 44100) {
    return rawClip(samples, {channels, 8, rate});
}

/// Mixes one buffer of `samples` output samples; 16-bit outputs give signed values, 8-bit ones bytes.
std::vector<int> mixOnce(audio::AudioMixer& mixer, const AudioConfiguration& output, int samples) {
    std::vector<int> out;
    if (output.bitsPerSample == 16) {
        // The buffer starts with a value that no test expects, so output the mixer leaves
        // unwritten fails instead of passing for silence.
        std::vector<int16_t> buffer(size_t(samples), 12345);
        mixer.mixUnlimited16(output, buffer.data(), samples * 2);
        out.assign(buffer.begin(), buffer.end());
    } else {
        Bytes buffer(size_t(samples), 7);
        mixer.mixUnlimited8(output, buffer.data(), samples);
        out.assign(buffer.begin(), buffer.end());
    }
    return out;
}

struct Voice {
    lang::Ptr<AudioClip> clip;
    // Turned into a whole gain of volume x 4096: 0.5 gives 2048, while 0.0002 gives 0.8192, which
    // truncates to 0 and mutes the voice.
    float volume;
};

struct MixCase {
    const char* name;
    AudioConfiguration output;
    std::vector<Voice> voices;
    // Interleaved output samples; their count also sets how many samples are mixed, so a list
    // longer than the clip checks what follows its end.
    std::vector<int> expected;
};

// With a gain of 2048, 3 gives 6144 >> 12 = 1 and -3 gives -6144 >> 12 = -2, as the shift rounds
// down rather than towards zero. Two voices at 32767 add up to 65534 and clamp to 32767.
TEST(AudioMixer, AddsScalesConvertsAndClampsEveryInstance) {
    const auto fullScale = clip16({32767, -32768, 32767, -32768}, 1);
    // Stereo on mono halves each side before adding: 1001 >> 1 is 500 and -3 >> 1 is -2, so the
    // frame gives 498. 8-bit samples are taken around 128: 250 twice is 2 x 122 = 244 over the
    // middle, which clamps to 255. Going from 8 to 16 bits, 129 becomes (129 - 128) x 256 = 256;
    // the other way, -1 >> 8 is -1, which gives 127. The 32-bit value 0x0001FFFF keeps its upper
    // half, 1, without rounding.
    const MixCase cases[] = {
        {"one instance at full volume is unchanged",
         {1, 16, 44100},
         {{clip16({1, -1, 32767, -32768}, 1), 1.0f}},
         {1, -1, 32767, -32768}},
        {"two full-scale tones clamp",
         {1, 16, 44100},
         {{fullScale, 1.0f}, {fullScale, 1.0f}},
         {32767, -32768, 32767, -32768}},
        {"gain is volume x 4096 truncated, then >> 12",
         {1, 16, 44100},
         {{clip16({1000, -1000, 3, -3}, 1), 0.5f}},
         {500, -500, 1, -2}},
        {"a gain below 1 is silent", {1, 16, 44100}, {{fullScale, 0.0002f}}, {0, 0, 0, 0}},
        {"mono on stereo fills both channels",
         {2, 16, 44100},
         {{clip16({1000, -2000}, 1), 0.5f}},
         {500, 500, -1000, -1000}},
        {"stereo on mono shifts each half down",
         {1, 16, 44100},
         {{clip16({1001, -3, 32767, 32767}, 2), 1.0f}},
         {498, 32766}},
        {"8-bit silence on mono", {1, 8, 44100}, {{clip8(Bytes(4, 128), 1), 1.0f}}, {128, 128, 128, 128}},
        {"8-bit silence on stereo", {2, 8, 44100}, {{clip8(Bytes(2, 128), 1), 1.0f}}, {128, 128, 128, 128}},
        {"one 8-bit instance is unchanged",
         {1, 8, 44100},
         {{clip8({0, 255, 100, 128}, 1), 1.0f}},
         {0, 255, 100, 128}},
        {"8-bit sums clamp",
         {1, 8, 44100},
         {{clip8({250, 5}, 1), 1.0f}, {clip8({250, 5}, 1), 1.0f}},
         {255, 0}},
        {"8-bit stereo on mono", {1, 8, 44100}, {{clip8({228, 28, 255, 255}, 2), 1.0f}}, {128, 254}},
        {"8-bit clip on a 16-bit output is converted",
         {1, 16, 44100},
         {{clip8({0, 255, 128, 129}, 1), 1.0f}},
         {-32768, 32512, 0, 256}},
        {"16-bit clip on an 8-bit output is converted",
         {1, 8, 44100},
         {{clip16({-32768, 32767, 256, -1}, 1), 1.0f}},
         {0, 255, 129, 127}},
        {"32-bit clip keeps its upper bits",
         {1, 16, 44100},
         {{rawClip(Bytes{0, 0, 0xFF, 0x7F, 0, 0, 0, 0x80, 0xFF, 0xFF, 0x01, 0x00}, {1, 32, 44100}), 1.0f}},
         {32767, -32768, 1}},
        {"a clip shorter than the buffer leaves silence",
         {1, 16, 44100},
         {{clip16({7, 8}, 1), 1.0f}},
         {7, 8, 0, 0}},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        audio::AudioMixer mixer;
        mixer.start();
        for (const Voice& voice : c.voices)
            ASSERT_GE(mixer.playClip(voice.clip, voice.volume, false, 0), 0);
        EXPECT_EQ(mixOnce(mixer, c.output, int(c.expected.size())), c.expected);
    }
}

TEST(AudioMixer, ASilentInstanceStillMovesOn) {
    audio::AudioMixer mixer;
    mixer.start();
    const auto clip = clip16({1000, 1000, 1000, 1000}, 1);
    mixer.playClip(clip, 0.0002f, false, 0);
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 4), std::vector<int>(4, 0));
    // The first buffer took exactly the clip's 8 bytes, but the instance ends at the read that
    // finds nothing left, which is the next mix.
    EXPECT_TRUE(mixer.isClipPlaying(clip.get()));
    mixOnce(mixer, {1, 16, 44100}, 4);
    EXPECT_FALSE(mixer.isClipPlaying(clip.get())) << "its data was read although it was not heard";
}

TEST(AudioMixer, RefusesWhileStoppedAndNumbersInstancesFromZero) {
    audio::AudioMixer mixer;
    const auto clip = clip16({1}, 1);
    EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 0), -1);
    EXPECT_EQ(mixer.getPlayingClipCount(0), 0);
    EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 8), -1)
        << "a stopped mixer refuses before it checks the track";

    mixer.start();
    EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 0), 0);
    // Two mixes are needed to end the instance: the first reads its one sample, the second finds
    // no data.
    mixOnce(mixer, {1, 16, 44100}, 4);
    mixOnce(mixer, {1, 16, 44100}, 4);
    EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 3), 1);
    EXPECT_EQ(mixer.playClip(nullptr, 1.0f, false, 0), -1);
    // Neither the finished instance's number nor the refused null clip changes the count, so this
    // one is 2.
    EXPECT_EQ(mixer.playClip(clip, 1.0f, true, 3), 2);
    EXPECT_EQ(mixer.getPlayingClipCount(3), 2);
    EXPECT_EQ(mixer.getPlayingClipCount(0), 0);

    mixer.stop();
    EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 0), -1);
    EXPECT_EQ(mixer.getPlayingClipCount(3), 2) << "stopping the mixer keeps what plays";
}

TEST(AudioMixer, NamesATrackOutOfBounds) {
    audio::AudioMixer mixer;
    mixer.start();
    for (int track : {-1, 8}) {
        const std::string expected = "Track " + std::to_string(track) + " out of bounds! Range [0-7]";
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { mixer.getPlayingClipCount(track); }), expected);
        // The mixer has to run here, as a stopped one returns -1 before it looks at the track.
        EXPECT_EQ(
            support::messageOf<lang::Exception>([&] { mixer.playClip(clip16({1}, 1), 1.0f, false, track); }),
            expected);
    }
}

TEST(AudioMixer, AStoppedPendingInstanceNeverSounds) {
    audio::AudioMixer mixer;
    mixer.start();
    const auto stopped = clip16({1000, 1000}, 1);
    const auto other = clip16({5, 5}, 1);
    mixer.playClip(stopped, 1.0f, true, 0);
    mixer.playClip(other, 1.0f, true, 1);
    EXPECT_TRUE(mixer.isClipPlaying(stopped.get()));
    mixer.stopClip(stopped.get());
    EXPECT_FALSE(mixer.isClipPlaying(stopped.get()));
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 2), (std::vector<int>{5, 5}));

    mixer.stopClips();
    EXPECT_FALSE(mixer.isClipPlaying(other.get()));
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 2), (std::vector<int>{0, 0}));
}

// The clip is 12 bytes and a buffer 8, so the reads get 8, 4 and 0 bytes; the last one ends the
// instance.
TEST(AudioMixer, ANonLoopingClipEndsAfterItsLastBytes) {
    audio::AudioMixer mixer;
    mixer.start();
    const auto clip = clip16({1, 2, 3, 4, 5, 6}, 1);
    mixer.playClip(clip, 1.0f, false, 0);
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 4), (std::vector<int>{5, 6, 0, 0}));
    EXPECT_TRUE(mixer.isClipPlaying(clip.get())) << "a short read does not end it yet";
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(mixer.isClipPlaying(clip.get()));
    EXPECT_EQ(mixer.getPlayingClipCount(0), 0);
}

TEST(AudioMixer, ALoopingClipRepeatsWithinOneBuffer) {
    audio::AudioMixer mixer;
    mixer.start();
    mixer.playClip(clip16({1, 2, 3}, 1), 1.0f, true, 0);
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 8), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2}));
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 4), (std::vector<int>{3, 1, 2, 3}));
}

// Nine bytes are two 4-byte frames and one byte over. Were that byte played, the samples after the
// first pass would be put together from the wrong bytes.
TEST(AudioMixer, ALoopingClipThatEndsInsideAFrameLoopsOnWholeFrames) {
    audio::AudioMixer mixer;
    mixer.start();
    Bytes pcm = support::pcm16({100, -100, 200, -200});
    pcm.push_back(0x7F);
    mixer.playClip(rawClip(pcm, {2, 16, 44100}), 1.0f, true, 0);
    EXPECT_EQ(mixOnce(mixer, {2, 16, 44100}, 10),
              (std::vector<int>{100, -100, 200, -200, 100, -100, 200, -200, 100, -100}));
}

// Rewinding a clip that holds nothing would give no data however often it is tried, so the mixer
// has to end it instead of looping on.
TEST(AudioMixer, ALoopingClipWithNoDataEnds) {
    audio::AudioMixer mixer;
    mixer.start();
    const auto empty = clip16({}, 1);
    mixer.playClip(empty, 1.0f, true, 0);
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 4), std::vector<int>(4, 0));
    EXPECT_FALSE(mixer.isClipPlaying(empty.get()));
}

/// A clip whose reads fail.
class FailingClip : public AudioClip {
public:
    // The layout is a valid one, so the mixer gets past its layout check and meets the failure in
    // getData().
    FailingClip() : AudioClip(nullptr, 0, AudioConfiguration{1, 16, 44100}) {}
    int getData(void*, int, audio::AudioClipCursor&) override {
        throw io::IOException(lang::Format("disk gone"));
    }
};

/// A clip that reports a layout of its own over one frame of valid PCM (readers refuse such layouts, but a
/// clip class of the caller's may report anything).
class LayoutClip : public AudioClip {
public:
    // The base class gets a layout it accepts, because its constructor throws on ones such as 3
    // channels; the overrides below then report the odd layout to the mixer.
    LayoutClip(int channels, int bits, unsigned rate)
        : AudioClip(Bytes(8, 1).data(), 8, AudioConfiguration{1, 16, 44100}), m_layout{channels, bits, rate} {
    }
    int channels() const override { return m_layout.channels; }
    int bitsPerSample() const override { return m_layout.bitsPerSample; }
    unsigned int sampleRate() const override { return m_layout.sampleRate; }

private:
    AudioConfiguration m_layout;
};

TEST(AudioMixer, AClipItCannotMixEndsAndTheOthersPlayOn) {
    support::LogCapture log;
    audio::AudioMixer mixer;
    mixer.start();
    const lang::Ptr<AudioClip> unmixable[] = {new LayoutClip(3, 16, 44100), new LayoutClip(1, 24, 44100),
                                              new LayoutClip(1, 16, 0), new LayoutClip(1, 16, 4000000000u),
                                              new FailingClip};
    for (const auto& clip : unmixable)
        mixer.playClip(clip, 1.0f, true, 0);
    mixer.playClip(clip16({9, 9}, 1), 1.0f, true, 1);
    EXPECT_EQ(mixOnce(mixer, {1, 16, 44100}, 2), (std::vector<int>{9, 9}));
    for (const auto& clip : unmixable)
        EXPECT_FALSE(mixer.isClipPlaying(clip.get()));
    EXPECT_EQ(mixer.getPlayingClipCount(1), 1);
    int warnings = 0, errors = 0;
    for (const auto& record : log.records) {
        warnings += record.priority == lang::log::PRIORITY_WARNING && record.tag == "Audio";
        errors += record.priority == lang::log::PRIORITY_ERROR && record.tag == "Audio";
    }
    // One warning for each refused layout; the exception from getData() counts as an error
    // instead.
    EXPECT_EQ(warnings, 4);
    EXPECT_EQ(errors, 1);
}

struct RateCase {
    const char* name;
    unsigned clipRate;
    int clipChannels;
    std::vector<int16_t> clip;
    AudioConfiguration output;
    std::vector<int> expected;
};

// The clip moves on by clip rate / output rate frames per output frame: 22050 on 44100 is a step
// of 0.5, so 0 and 1000 give 0, 500, 1000. Past the last frame there is nothing to blend with, so
// it is held: 3 frames last 6 output frames and then come zeros. In the 8-bit row 25600 becomes
// 100 over the middle, so the steps are 128, 178, 228, 228, each written to both channels.
TEST(AudioMixer, ResamplesAClipOfAnotherRateLinearly) {
    const RateCase cases[] = {
        {"twice the rate: every half step, the last frame held for its length",
         22050,
         1,
         {0, 1000, 2000},
         {1, 16, 44100},
         {0, 500, 1000, 1500, 2000, 2000, 0, 0}},
        {"half the rate: every other frame",
         88200,
         1,
         {0, 10, 20, 30, 40, 50, 60, 70},
         {1, 16, 44100},
         {0, 20, 40, 60, 0, 0}},
        {"stereo on stereo",
         22050,
         2,
         {0, 100, 1000, -100},
         {2, 16, 44100},
         {0, 100, 500, 0, 1000, -100, 1000, -100, 0, 0}},
        {"mono on a stereo 8-bit output",
         24000,
         1,
         {0, 25600},
         {2, 8, 48000},
         {128, 128, 178, 178, 228, 228, 228, 228}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        audio::AudioMixer mixer;
        mixer.start();
        mixer.playClip(clip16(c.clip, c.clipChannels, c.clipRate), 1.0f, false, 0);
        EXPECT_EQ(mixOnce(mixer, c.output, int(c.expected.size())), c.expected);
    }
}

TEST(AudioMixer, AClipOfHalfTheRateLastsItsDurationAcrossBuffers) {
    audio::AudioMixer mixer;
    mixer.start();
    const int clipFrames = 2205; // 0.1 s at 22050 Hz
    const auto clip = clip16(std::vector<int16_t>(clipFrames, 1000), 1, 22050);
    mixer.playClip(clip, 1.0f, false, 0);
    int sounding = 0, buffers = 0;
    while (mixer.isClipPlaying(clip.get()) && buffers < 100) {
        for (int sample : mixOnce(mixer, {1, 16, 44100}, 1000)) {
            // A constant clip blends to the same constant, so any other value would be a fade into
            // the silence after its end.
            ASSERT_TRUE(sample == 0 || sample == 1000) << sample;
            sounding += sample == 1000;
        }
        ++buffers;
    }
    EXPECT_EQ(sounding, 4410) << "0.1 s at 44100 Hz";
}

// Output frame n lies at n x 32000 / 44100 in the clip, often between two samples. If the fraction
// were dropped at the end of a buffer, the short buffers would drift away from the single long
// one.
TEST(AudioMixer, ResamplingCarriesItsPositionFromBufferToBuffer) {
    std::vector<int16_t> ramp;
    for (int i = 0; i < 200; ++i)
        ramp.push_back(int16_t(i * 10));
    audio::AudioMixer whole, pieces;
    whole.start();
    pieces.start();
    const auto clip = clip16(ramp, 1, 32000);
    whole.playClip(clip, 1.0f, false, 0);
    pieces.playClip(clip, 1.0f, false, 0);
    const std::vector<int> expected = mixOnce(whole, {1, 16, 44100}, 300);
    std::vector<int> joined;
    // The sizes add up to 300, like the single buffer. The 200 samples last about 276 output
    // frames, so the comparison covers the clip's end as well.
    for (int size : {7, 64, 1, 100, 128}) {
        const std::vector<int> part = mixOnce(pieces, {1, 16, 44100}, size);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(expected[1], 7) << "32000 / 44100 of a step of 10, truncated";
}

} // namespace
