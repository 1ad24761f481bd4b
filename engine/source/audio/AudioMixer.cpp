/*
 * Mixes the playing clips into an 8-bit or 16-bit output buffer. playClip puts an instance in
 * m_pending; each mix call first moves the pending ones to m_active and drops those that finished.
 * Every remaining instance is then fetched, converted to the output's sample size, resampled if
 * its rate differs, and added at its gain to a 32-bit accumulator, which is clamped into the
 * output at the end. m_mutex guards changes to the two lists, but mixing walks m_active without
 * it, so mix calls must not overlap.
 */
#include <algorithm>
#include <audio/AudioMixer.h>
#include <cstring>
#include <exception>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>

namespace audio {

namespace {

/// The mix arithmetic of one output sample size.
template <int OUTPUT_BITS>
struct OutputTraits;

template <>
struct OutputTraits<16> {
    // Equals 1 << SHIFT, so volume 1.0 gives gain 4096 and the shift by 12 returns the sample
    // unchanged.
    static constexpr float GAIN_SCALE = 4096.0f;
    static constexpr int SHIFT = 12;
    static constexpr int MIN = -32768;
    static constexpr int MAX = 32767;
    static constexpr int OFFSET = 0;
};

template <>
struct OutputTraits<8> {
    static constexpr float GAIN_SCALE = 256.0f;
    static constexpr int SHIFT = 8;
    static constexpr int MIN = -128;
    static constexpr int MAX = 127;
    // 8-bit output is unsigned with silence at 128. Mixing is done on signed values, and this is
    // added at the end: -128 becomes 0 and 127 becomes 255.
    static constexpr int OFFSET = 128;
};

/// The gain g of `volume` on an output of this size: the scaled volume truncated. Gains above 65535 are
/// held there, so that g x sample stays within 32 bits.
template <int OUTPUT_BITS>
int gainOf(float volume) {
    const float scaled = volume * OutputTraits<OUTPUT_BITS>::GAIN_SCALE;
    // Written as a negated comparison so that NaN gives 0 too, as do negative volumes.
    if (!(scaled >= 1.0f))
        return 0;
    // The extreme product 65535 x -32768 = -2147450880 still fits in 32 bits. On 16-bit output the
    // cap is met near volume 16; volume 0.5 gives 2048.
    return scaled >= 65535.0f ? 65535 : static_cast<int>(scaled);
}

/// A sample of a clip as a signed value of the output's size.
template <int OUTPUT_BITS, class Sample>
int32_t toOutput(Sample sample);

template <>
int32_t toOutput<16>(uint8_t sample) {
    // 8-bit clip samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    return (int32_t(sample) - 128) * 256;
}
template <>
int32_t toOutput<16>(int16_t sample) {
    return sample;
}
template <>
int32_t toOutput<16>(int32_t sample) {
    // Keeps the upper 16 bits, so 32-bit samples are taken as integers, not as floats.
    return sample >> 16;
}
template <>
int32_t toOutput<8>(uint8_t sample) {
    return int32_t(sample) - 128;
}
template <>
int32_t toOutput<8>(int16_t sample) {
    return int32_t(sample) >> 8;
}
template <>
int32_t toOutput<8>(int32_t sample) {
    return sample >> 24;
}

template <int OUTPUT_BITS, class Sample>
void convertSamples(const unsigned char* bytes, int count, int32_t* out) {
    for (int i = 0; i < count; ++i) {
        Sample sample;
        // Copied byte by byte because the clip's bytes carry no promise of alignment for Sample.
        std::memcpy(&sample, bytes + i * int(sizeof(Sample)), sizeof(Sample));
        out[i] = toOutput<OUTPUT_BITS>(sample);
    }
}

/// Converts `count` clip samples of `bits` bits (8, 16 or 32) at `bytes` to signed values of the output's
/// size.
template <int OUTPUT_BITS>
void convertClipSamples(int bits, const unsigned char* bytes, int count, int32_t* out) {
    // Any size other than 8 and 16 is read as 32 bits, so callers must rule out other sizes first;
    // mixInstance does so through isMixable.
    if (bits == 8)
        convertSamples<OUTPUT_BITS, uint8_t>(bytes, count, out);
    else if (bits == 16)
        convertSamples<OUTPUT_BITS, int16_t>(bytes, count, out);
    else
        convertSamples<OUTPUT_BITS, int32_t>(bytes, count, out);
}

/// Adds `count` samples of `source` (clip channels, output values after subtracting `bias`) at gain `gain`
/// into the accumulator of an output with `outputChannels`.
template <int SHIFT, class Sample>
void accumulate(int32_t* __restrict accumulator, int outputChannels, int clipChannels,
                const Sample* __restrict source, int count, int gain, int bias) {
    if (clipChannels == outputChannels) {
        // The same channel layout maps sample to sample: gain 2048 and sample 1000 add 2048000 >>
        // 12 = 500.
        for (int i = 0; i < count; ++i)
            accumulator[i] += (gain * (int32_t(source[i]) - bias)) >> SHIFT;
    } else if (clipChannels == 1) {
        // A mono clip on stereo output goes to both sides at full gain.
        for (int i = 0; i < count; ++i) {
            const int32_t value = (gain * (int32_t(source[i]) - bias)) >> SHIFT;
            accumulator[2 * i] += value;
            accumulator[2 * i + 1] += value;
        }
    } else {
        // A stereo clip on mono output is averaged: the extra bit of shift halves each side before
        // adding. At gain 4096, samples 1000 and 3000 give 500 + 1500 = 2000. An odd last sample
        // is left out.
        const int pairs = count / 2;
        for (int j = 0; j < pairs; ++j) {
            accumulator[j] += ((gain * (int32_t(source[2 * j]) - bias)) >> (SHIFT + 1)) +
                              ((gain * (int32_t(source[2 * j + 1]) - bias)) >> (SHIFT + 1));
        }
    }
}

// One whole source frame in the 32.32 fixed-point form used for the resampling phase and step.
constexpr uint64_t ONE = uint64_t(1) << 32;

} // namespace

AudioMixer::AudioMixer() {
    std::fill(std::begin(m_trackVolumes), std::end(m_trackVolumes), 1.0f);
    // -1 means no limit, since playClip compares the limits as unsigned numbers.
    std::fill(std::begin(m_trackLimits), std::end(m_trackLimits), -1);
}

AudioMixer::~AudioMixer() {
    // Taking the lock waits for a call on another thread that holds it to finish.
    lang::MutexLock lock(m_mutex);
    m_started = false;
}

void AudioMixer::start() {
    m_started = true;
}

void AudioMixer::stop() {
    m_started = false;
}

void AudioMixer::checkTrack(int track) const {
    if (track < 0 || track >= TRACK_COUNT)
        throw lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACK_COUNT - 1));
}

int AudioMixer::playClip(const lang::Ptr<AudioClip>& clip, float volume, bool loop, int track) {
    if (!isStarted())
        return -1;
    // Also checks the track number and throws if it is out of range, so it must stay ahead of the
    // array accesses by track below.
    const int playing = getPlayingClipCount(track);
    // As unsigned, the limit -1 becomes 4294967295 and refuses nothing, a limit of 0 refuses every
    // clip, and a limit of 2 refuses the third.
    if (static_cast<unsigned>(playing) >= static_cast<unsigned>(m_trackLimits[track]) || !clip)
        return -1;
    lang::MutexLock lock(m_mutex);
    AudioClipInstance instance;
    instance.clip = clip;
    instance.cursor = new AudioClipCursor;
    instance.volume = volume;
    instance.id = m_nextId++;
    instance.track = track;
    instance.loop = loop;
    instance.unfinishedCount = &m_unfinished[track];
    m_pending.push_back(instance);
    // Raised before the lock is released: the mixer and the stop calls need the lock to reach the
    // instance, so none can finish it before it is counted.
    m_unfinished[track].fetch_add(1, std::memory_order_relaxed);
    return instance.id;
}

int AudioMixer::getPlayingClipCount(int track) {
    checkTrack(track);
    return m_unfinished[track].load(std::memory_order_relaxed);
}

bool AudioMixer::isClipPlaying(const AudioClip* clip) {
    lang::MutexLock lock(m_mutex);
    for (const std::vector<AudioClipInstance>* list : {&m_active, &m_pending}) {
        for (const AudioClipInstance& instance : *list) {
            // A finished instance can stay in a list until the next flush, so its flag is tested
            // as well.
            if (instance.clip == clip && !instance.finished.get())
                return true;
        }
    }
    return false;
}

void AudioMixer::stopClip(const AudioClip* clip) {
    lang::MutexLock lock(m_mutex);
    // Both lists are searched, so that a clip queued but not yet mixed is stopped too. The
    // instances are only marked here; the next flush removes them.
    for (std::vector<AudioClipInstance>* list : {&m_active, &m_pending}) {
        for (AudioClipInstance& instance : *list) {
            if (instance.clip == clip)
                instance.finish();
        }
    }
}

void AudioMixer::stopClips() {
    lang::MutexLock lock(m_mutex);
    for (std::vector<AudioClipInstance>* list : {&m_active, &m_pending}) {
        for (AudioClipInstance& instance : *list)
            instance.finish();
    }
}

void AudioMixer::flushQueueAndRemoveEndedClips() {
    lang::MutexLock lock(m_mutex);
    // Pending instances are appended before the sweep, so that one stopped while still queued is
    // removed without being heard.
    m_active.insert(m_active.end(), m_pending.begin(), m_pending.end());
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                  [](const AudioClipInstance& instance) { return instance.finished.get(); }),
                   m_active.end());
    m_pending.clear();
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& configuration, void* dst, int byteLength) {
    mix<16>(configuration, dst, byteLength);
}

void AudioMixer::mixUnlimited8(const AudioConfiguration& configuration, void* dst, int byteLength) {
    mix<8>(configuration, dst, byteLength);
}

template <int OUTPUT_BITS>
void AudioMixer::mix(const AudioConfiguration& configuration, void* dst, int byteLength) {
    using Traits = OutputTraits<OUTPUT_BITS>;
    // Whole samples only: 5 bytes of 16-bit output make 2 samples and the last byte is not
    // written. A negative length counts as 0.
    const int samples = std::max(byteLength, 0) / (OUTPUT_BITS / 8);
    // Grows but never shrinks, so calls of a steady size stop allocating after the first.
    if (m_accumulator.size() < size_t(samples))
        m_accumulator.resize(size_t(samples));
    std::fill_n(m_accumulator.begin(), samples, 0);

    flushQueueAndRemoveEndedClips();

    const int outputChannels = configuration.channels;
    // With any other channel count the accumulator stays at zero, so the output is silence and the
    // clips do not advance.
    if (outputChannels == 1 || outputChannels == 2) {
        const int frames = samples / outputChannels;
        for (AudioClipInstance& instance : m_active) {
            if (!instance.finished.get())
                mixInstance<OUTPUT_BITS>(instance, configuration, frames);
        }
    }

    const int32_t* accumulated = m_accumulator.data();
    if constexpr (OUTPUT_BITS == 16) {
        int16_t* out = static_cast<int16_t*>(dst);
        // Clamping waits until all clips are added, so that loud clips can cancel each other out
        // first: 30000 + 10000 is held at 32767, but with a third clip at -10000 the sum 30000 is
        // exact.
        for (int i = 0; i < samples; ++i)
            out[i] = int16_t(std::clamp(accumulated[i], int32_t(Traits::MIN), int32_t(Traits::MAX)));
    } else {
        uint8_t* out = static_cast<uint8_t*>(dst);
        for (int i = 0; i < samples; ++i)
            out[i] = uint8_t(std::clamp(accumulated[i], int32_t(Traits::MIN), int32_t(Traits::MAX)) +
                             Traits::OFFSET);
    }
}

// Fills m_fetchBuffer with up to `length` bytes and returns the number of bytes, between 0 and
// `length`. The next fetch overwrites the buffer, so it must be used before then.
int AudioMixer::fetch(AudioClipInstance& instance, int length) {
    if (length <= 0)
        return 0;
    // The buffer is sized in 16-bit elements, rounded up: 5 bytes need 3.
    if (m_fetchBuffer.size() * 2 < size_t(length))
        m_fetchBuffer.resize((size_t(length) + 1) / 2);
    try {
        return std::clamp(instance.fetchData(m_fetchBuffer.data(), length), 0, length);
    } catch (const std::exception& error) {
        // The feeder thread must not end on a clip that fails: the clip ends instead.
        lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Audio clip instance %d failed and ends: %s", instance.id, error.what());
        instance.finish();
        return 0;
    }
}

// Adds one instance to the accumulator. The clip is fetched even when its gain is 0, so that a
// muted clip keeps moving and is at the right place when the volume returns. Equal rates are added
// directly; other rates are interpolated linearly, with the state kept in the instance from one
// call to the next.
template <int OUTPUT_BITS>
void AudioMixer::mixInstance(AudioClipInstance& instance, const AudioConfiguration& configuration,
                             int frames) {
    using Traits = OutputTraits<OUTPUT_BITS>;
    AudioClip& clip = *instance.clip;
    const int channels = clip.channels();
    const int bits = clip.bitsPerSample();
    const unsigned int rate = clip.sampleRate();
    // Ending the instance keeps the warning from being repeated at every mix call.
    if (!AudioConfiguration{channels, bits, rate}.isMixable()) {
        lang::log::log(
            "Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
            "Audio clip of %d channels, %d bits per sample and %u Hz cannot be mixed; instance %d ends",
            channels, bits, rate, instance.id);
        instance.finish();
        return;
    }
    const int sampleBytes = bits / 8;
    const int frameBytes = channels * sampleBytes;
    // The two volumes are multiplied before truncation: 0.5 and 0.5 on 16-bit output give 1024.
    const int gain = gainOf<OUTPUT_BITS>(instance.volume * m_trackVolumes[instance.track]);
    int32_t* accumulator = m_accumulator.data();

    if (rate == configuration.sampleRate) {
        const int fetched = fetch(instance, frames * frameBytes);
        // Tested only after the fetch, which has already moved the cursor.
        if (gain < 1)
            return;
        const int count = fetched / sampleBytes;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_fetchBuffer.data());
        // Equal sample sizes skip the conversion and are read straight from the fetch buffer. Raw
        // 8-bit samples are unsigned, hence the bias of 128.
        if (bits == OUTPUT_BITS) {
            if constexpr (OUTPUT_BITS == 16) {
                accumulate<Traits::SHIFT>(accumulator, configuration.channels, channels, m_fetchBuffer.data(),
                                          count, gain, 0);
            } else {
                accumulate<Traits::SHIFT>(accumulator, configuration.channels, channels, bytes, count, gain,
                                          128);
            }
            return;
        }
        if (m_converted.size() < size_t(count))
            m_converted.resize(size_t(count));
        convertClipSamples<OUTPUT_BITS>(bits, bytes, count, m_converted.data());
        accumulate<Traits::SHIFT>(accumulator, configuration.channels, channels, m_converted.data(), count,
                                  gain, 0);
        return;
    }

    // Another rate: step through the clip's frames at clip rate / output rate per output frame, taking
    // exactly the frames that the steps pass over.
    AudioClipInstance::Resampling& state = instance.resampling;
    if (frames <= 0)
        return;
    // Source frames per output frame in 32.32 form: a 22050 Hz clip on 44100 Hz output gives
    // 2147483648, half a frame.
    const uint64_t step = (uint64_t(rate) << 32) / configuration.sampleRate;
    // Counts the whole frames passed by the last output frame; the step after it belongs to the
    // next call. With the phase at 1.0, a step of 0.5 and 4 frames, 1.0 + 3 x 0.5 = 2.5, so 2
    // frames are fetched.
    const uint64_t wanted = (state.phase + uint64_t(frames - 1) * step) >> 32;
    const int fetched = fetch(instance, int(wanted) * frameBytes);
    // Bytes of an incomplete last frame are dropped.
    const int available = fetched / frameBytes;
    const int count = available * channels;
    if (m_converted.size() < size_t(count))
        m_converted.resize(size_t(count));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_fetchBuffer.data());
    convertClipSamples<OUTPUT_BITS>(bits, bytes, count, m_converted.data());

    if (m_resampled.size() < size_t(frames * channels))
        m_resampled.resize(size_t(frames * channels));
    int32_t* out = m_resampled.data();
    const int32_t* source = m_converted.data();
    int taken = 0;
    int produced = 0;
    for (; produced < frames; ++produced) {
        bool ended = false;
        // Each whole unit of phase moves the pair previous/next on by one source frame. When the
        // loop ends normally, the phase is below one and serves as the position between the two.
        while (state.phase >= ONE) {
            if (taken < available) {
                for (int c = 0; c < channels; ++c) {
                    state.previous[c] = state.next[c];
                    state.next[c] = source[taken * channels + c];
                }
                ++taken;
                state.holding = false;
            } else if (!state.holding) {
                // The source has run out: the last frame also becomes the previous one, so it is
                // held for one more step instead of being cut off on the way to it.
                for (int c = 0; c < channels; ++c)
                    state.previous[c] = state.next[c];
                state.holding = true;
            } else {
                // The last frame has already been held, so nothing is left; the rest of the output
                // gets no samples from this clip.
                ended = true;
                break;
            }
            state.phase -= ONE;
        }
        if (ended)
            break;
        const int64_t fraction = int64_t(state.phase);
        for (int c = 0; c < channels; ++c) {
            const int64_t from = state.previous[c];
            // Moves from previous towards next by the fraction: 100 and 200 at one half give 150.
            // The product needs 64 bits because the fraction alone fills 32.
            out[produced * channels + c] = int32_t(from + (((state.next[c] - from) * fraction) >> 32));
        }
        // The phase is kept in the instance, so the next call continues at the same point between
        // frames and no jump is heard at the buffer's edge.
        state.phase += step;
    }
    // Uses `produced` rather than `frames`, because entries after an early end hold values of
    // earlier calls. A muted clip has still run through the loop above, which keeps its state
    // current.
    if (gain >= 1)
        accumulate<Traits::SHIFT>(accumulator, configuration.channels, channels, out, produced * channels,
                                  gain, 0);
}

} // namespace audio
