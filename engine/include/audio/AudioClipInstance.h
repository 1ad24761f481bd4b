#pragma once

#include <atomic>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <cstdint>
#include <lang/Ptr.h>

namespace audio {

/// One play of a clip in an audio::AudioMixer: what plays, where it is, how loud, on which track.
///
/// The record is copied from the mixer's queue into its active list. `finished` is set by the feeder thread
/// at the end of a non-looping clip and by the main thread when the clip is stopped; the feeder reads it
/// while it mixes without holding the mixer's lock, so it is atomic.
struct AudioClipInstance {
    /// A boolean written on one thread and read on another without a lock; a copy takes the current value.
    class Flag {
    public:
        Flag() = default;
        Flag(const Flag& other) : m_value(other.get()) {}
        Flag& operator=(const Flag& other) {
            set(other.get());
            return *this;
        }
        bool get() const { return m_value.load(std::memory_order_relaxed); }
        void set(bool value) { m_value.store(value, std::memory_order_relaxed); }
        /// Sets the flag; true when this call set it (it was clear).
        bool raise() { return !m_value.exchange(true, std::memory_order_relaxed); }

    private:
        std::atomic<bool> m_value{false};
    };

    /// Where a clip of another sample rate than the output's stands between two of its frames: the mixer
    /// interpolates linearly between `previous` and `next` at the fraction `phase` (32.32 fixed point,
    /// whole frames still to step over in its integer part).
    struct Resampling {
        /// Two frames are taken before the first output frame.
        uint64_t phase = uint64_t(2) << 32;
        int32_t previous[2] = {0, 0};
        int32_t next[2] = {0, 0};
        /// The clip delivered no further frame: the last one is held for its own length, then nothing.
        bool holding = false;
    };

    lang::Ptr<AudioClip> clip;
    /// Byte position in the clip's PCM, 0 when the instance is made.
    lang::Ptr<AudioClipCursor> cursor;
    /// 1.0 is full level.
    float volume = 1.0f;
    /// The id playClip() returned.
    int id = 0;
    /// 0 to 7.
    int track = 0;
    /// Starts again at the end.
    bool loop = false;
    /// Ended or stopped; the next mix drops it. Set it with finish().
    Flag finished;
    /// The mixer's count of the unfinished instances of this one's track, or null: finish() takes this
    /// instance out of it.
    std::atomic<int>* unfinishedCount = nullptr;
    Resampling resampling;

    /// Marks the instance finished. The first call (on any thread) also takes it out of its track's count.
    void finish() {
        if (finished.raise() && unfinishedCount)
            unfinishedCount->fetch_sub(1, std::memory_order_relaxed);
    }

    /// Reads up to `length` bytes of the clip's PCM into `dst`.
    ///
    /// A non-looping instance makes one read and is marked finished when that read delivers nothing. A
    /// looping instance reads until `length` bytes are there, going back to the start at every end; a
    /// looping clip that delivers nothing right after going back to the start is marked finished instead of
    /// being read forever.
    /// @return the bytes read.
    int fetchData(void* dst, int length);
};

} // namespace audio
