#pragma once

namespace audio {

/// The layout of PCM sound: channels, bits per sample and sample rate. Copied by value.
///
/// A default-made configuration is 2 channels, 16 bits, 44100 Hz, the layout a reader assumes for raw PCM
/// when it is given none. An audio::AudioOutput accepts 1 or 2 channels, 8 or 16 bits and one of the rates
/// 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200 and 96000.
struct AudioConfiguration {
    /// The highest sample rate a clip may have.
    static constexpr unsigned int MAX_SAMPLE_RATE = 384000;

    int channels = 2;
    int bitsPerSample = 16;
    /// Sample frames per second (samples per second of one channel).
    unsigned int sampleRate = 44100;

    /// True for a layout the mixer can play: 1 or 2 channels of 8-, 16- or 32-bit samples at 1 Hz to
    /// MAX_SAMPLE_RATE. Clip readers refuse any other.
    bool isMixable() const {
        return (channels == 1 || channels == 2) &&
               (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32) && sampleRate >= 1 &&
               sampleRate <= MAX_SAMPLE_RATE;
    }

    /// Bytes of one sample frame (one sample of every channel).
    int frameBytes() const { return channels * (bitsPerSample / 8); }
};

} // namespace audio
