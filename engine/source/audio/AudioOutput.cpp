/*
 * Passes each call on to the AudioOutputImpl that the constructor makes: starting, stopping and
 * the configuration go to that object itself, and the clip calls go to its mixer.
 */
#include "audio/OpenAL/AudioOutputImpl.h"

#include <audio/AudioOutput.h>

namespace audio {

AudioOutput::AudioOutput(const AudioConfiguration& configuration)
    : m_impl(new AudioOutputImpl(configuration)) {}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::startOutput() {
    return m_impl->startOutput();
}

void AudioOutput::stopOutput() {
    m_impl->stopOutput();
}

bool AudioOutput::isOutputStarted() const {
    return m_impl->isStarted();
}

const AudioConfiguration& AudioOutput::configuration() const {
    return m_impl->configuration();
}

// Doesn't look at isOutputStarted(): the clip goes to the mixer whether or not the output runs.
int AudioOutput::playClip(const lang::Ptr<AudioClip>& clip, float volume, bool loop, int track) {
    return m_impl->mixer().playClip(clip, volume, loop, track);
}

void AudioOutput::stopClip(const AudioClip* clip) {
    m_impl->mixer().stopClip(clip);
}

bool AudioOutput::isClipPlaying(const AudioClip* clip) const {
    return m_impl->mixer().isClipPlaying(clip);
}

void AudioOutput::stopClips() {
    m_impl->mixer().stopClips();
}

} // namespace audio
