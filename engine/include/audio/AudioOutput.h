#pragma once

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

class AudioOutputImpl;

/// The engine's sound device: a software mixer streamed to the system's audio output (OpenAL) by a feeder
/// thread of its own while the output is started.
///
/// ```
/// lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput({2, 16, 44100});
/// output->startOutput();
/// int id = output->playClip(clip, 1.0f, false, 0);
/// ```
///
/// Made stopped. startOutput() and stopOutput() may alternate any number of times; clips that were playing
/// when the output stopped go on at the next start, and playClip() refuses while it is stopped. When no
/// sound device can be opened the output logs an ERROR and runs silently: clips still play, advance and end.
/// Used from the main thread; the feeder thread only mixes.
class AudioOutput : public lang::Object {
public:
    /// An output for `configuration`: 1 or 2 channels, 8 or 16 bits, one of the 12 rates of
    /// audio::AudioConfiguration. Opens the device; not started.
    /// @throws lang::Exception "Unsupported count of channels while creating AudioOutput", "Unsupported bits
    ///         per sample while creating AudioOutput" or "Unsupported samples per second while creating
    ///         AudioOutput".
    explicit AudioOutput(const AudioConfiguration& configuration);

    /// Stops the output and closes the device.
    ~AudioOutput() override;

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    /// Starts streaming; does nothing when started.
    /// @return true when the output runs (also silently), false after an ERROR when it could not start.
    bool startOutput();

    /// Stops streaming and waits for the feeder thread to end; does nothing when stopped.
    void stopOutput();

    bool isOutputStarted() const;

    /// The layout the output plays in.
    const AudioConfiguration& configuration() const;

    /// Queues an instance of `clip` (see audio::AudioMixer::playClip).
    /// @return the instance's id, or -1 while the output is stopped or when the track is full.
    /// @throws lang::Exception "Track <track> out of bounds! Range [0-7]" for a track outside 0 to 7.
    int playClip(const lang::Ptr<AudioClip>& clip, float volume, bool loop, int track);

    /// Ends every instance of `clip`.
    void stopClip(const AudioClip* clip);

    /// True while an instance of `clip` is queued or playing.
    bool isClipPlaying(const AudioClip* clip) const;

    /// Ends every instance.
    void stopClips();

    /// The implementation, for the platform layer and diagnostics.
    AudioOutputImpl& impl() const { return *m_impl; }

private:
    lang::Ptr<AudioOutputImpl> m_impl;
};

} // namespace audio
