#pragma once

#include <atomic>
#include <audio/AudioClip.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioConfiguration.h>
#include <cstdint>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <vector>

namespace audio {

/// The software mixer behind an audio::AudioOutput: it adds up every playing clip instance into one
/// buffer of PCM at a time, in the output's layout.
///
/// The main thread queues instances (playClip) and stops them; the output's feeder thread asks for one
/// buffer at a time (mixUnlimited16 or mixUnlimited8). Every playing instance is heard; there is no voice
/// limit. Each contributes its samples times its gain (volume x 4096 at 16 bits, x 256 at 8 bits,
/// truncated; a gain below 1 is silent although the instance moves on), a mono clip fills both channels
/// of a stereo output, a stereo clip on a mono output contributes the two halves of its channels, and the
/// sum is clamped to the output's range.
///
/// A clip in another layout than the output's is converted as it is mixed: 8-, 16- and 32-bit samples to
/// the output's bits, other sample rates linearly to the output's rate, so it keeps its pitch and
/// duration. A clip that cannot be converted (see AudioConfiguration::isMixable()) ends at once with
/// a WARNING, and a clip that throws while it is read ends with an ERROR; neither stops the mix.
///
/// ```
/// audio::AudioMixer mixer;
/// mixer.start();
/// int id = mixer.playClip(clip, 1.0f, false, 0);
/// mixer.mixUnlimited16({2, 16, 44100}, buffer, 8192);   // on the feeder thread
/// ```
class AudioMixer : public lang::Object {
public:
    /// Tracks 0 to TRACK_COUNT - 1.
    static constexpr int TRACK_COUNT = 8;

    /// Stopped, no instances; every track at volume 1.0 with no limit of instances.
    AudioMixer();

    /// Stops the mixer and releases every instance.
    ~AudioMixer() override;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// Lets playClip() queue instances.
    void start();
    /// Makes playClip() refuse; instances already queued or playing stay.
    void stop();
    bool isStarted() const { return m_started.load(std::memory_order_relaxed); }

    /// Queues an instance of `clip` at `volume` (1.0 is full level), looping or not, on `track`.
    /// @return the instance's id (0, 1, 2 ... per mixer), or -1 when the mixer is stopped, the track holds
    ///         its limit of instances or `clip` is null.
    /// @throws lang::Exception "Track <track> out of bounds! Range [0-7]" for a track outside 0 to 7 (only
    ///         while started).
    int playClip(const lang::Ptr<AudioClip>& clip, float volume, bool loop, int track);

    /// The unfinished instances of `track`, queued or playing. Kept as a count: constant time.
    /// @throws lang::Exception "Track <track> out of bounds! Range [0-7]" for a track outside 0 to 7.
    int getPlayingClipCount(int track);

    /// True when an unfinished instance of `clip` is queued or playing.
    bool isClipPlaying(const AudioClip* clip);

    /// Ends every instance of `clip`; they are dropped at the next mix, before they sound.
    void stopClip(const AudioClip* clip);

    /// Ends every instance.
    void stopClips();

    /// Moves the queued instances to the playing ones and drops the finished ones. Feeder thread; the
    /// mix operations call it first.
    void flushQueueAndRemoveEndedClips();

    /// Mixes `byteLength` bytes of signed 16-bit PCM in the layout `configuration` into `dst`.
    /// Feeder thread.
    void mixUnlimited16(const AudioConfiguration& configuration, void* dst, int byteLength);

    /// Mixes `byteLength` bytes of unsigned 8-bit PCM (128 is silence) in the layout `configuration` into
    /// `dst`. Feeder thread.
    void mixUnlimited8(const AudioConfiguration& configuration, void* dst, int byteLength);

private:
    template <int OUTPUT_BITS>
    void mix(const AudioConfiguration& configuration, void* dst, int byteLength);
    template <int OUTPUT_BITS>
    void mixInstance(AudioClipInstance& instance, const AudioConfiguration& configuration, int frames);
    int fetch(AudioClipInstance& instance, int length);
    void checkTrack(int track) const;

    lang::Mutex m_mutex;
    float m_trackVolumes[TRACK_COUNT];
    int m_trackLimits[TRACK_COUNT];
    /// PCM of one instance for one mix, held as 16-bit samples so that 16-bit clips are read in place.
    std::vector<int16_t> m_fetchBuffer;
    std::vector<int32_t> m_accumulator;
    /// Fetched samples converted to the output's bits, and frames resampled to its rate.
    std::vector<int32_t> m_converted;
    std::vector<int32_t> m_resampled;
    std::vector<AudioClipInstance> m_active;
    std::vector<AudioClipInstance> m_pending;
    /// Unfinished instances per track, queued or playing: raised by playClip, lowered by each instance's
    /// finish() (on either thread).
    std::atomic<int> m_unfinished[TRACK_COUNT] = {};
    int m_nextId = 0;
    std::atomic<bool> m_started{false};
};

} // namespace audio
