#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <atomic>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <chrono>
#include <cstdint>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <set>
#include <string>
#include <vector>

namespace audio {

/// The OpenAL side of audio::AudioOutput: one device and context, one source fed through a ring of six
/// queued buffers, and a feeder thread that refills the buffers from the mixer while the output runs.
///
/// Every OpenAL result is checked. When the device cannot be opened the output logs an ERROR and runs on
/// OpenAL Soft's loopback device instead, which the feeder renders in real time and throws away: the clips
/// play and end as they would, without sound. Only when that fails as well does startOutput() report false.
class AudioOutputImpl : public lang::Object {
public:
    /// Buffers in the source's queue.
    static constexpr int BUFFER_COUNT = 6;
    /// The feeder's sleep between two looks at the queue.
    static constexpr unsigned FEEDER_PERIOD_MS = 10;

    /// Validates `configuration`, registers the output for interruptions and opens the device.
    /// @throws lang::Exception "Unsupported count of channels while creating AudioOutput", "Unsupported
    ///         bits per sample while creating AudioOutput" or "Unsupported samples per second while creating
    ///         AudioOutput".
    explicit AudioOutputImpl(const AudioConfiguration& configuration);

    /// Stops the output, then releases the context and the device.
    ~AudioOutputImpl() override;

    AudioOutputImpl(const AudioOutputImpl&) = delete;
    AudioOutputImpl& operator=(const AudioOutputImpl&) = delete;

    /// Starts streaming: fresh source and buffers, primed from the mixer, and a new feeder thread. Does
    /// nothing when already started. @return true when the output runs, false (after an ERROR) when it
    /// could not start.
    bool startOutput();

    /// Stops streaming and joins the feeder thread. Does nothing when stopped.
    void stopOutput();

    bool isStarted() const { return m_started.load(std::memory_order_relaxed); }
    AudioMixer& mixer() { return *m_mixer; }
    const AudioConfiguration& configuration() const { return m_configuration; }

    /// Bytes of one queued buffer.
    int bufferBytes() const { return m_bufferBytes; }

    /// Bytes of one queued buffer for `configuration`: 25 ms of sound rounded up to whole frames and then
    /// to a power of two.
    static int bufferBytesFor(const AudioConfiguration& configuration);

    /// Feeder threads this output has started so far.
    int feederThreadsStarted() const { return m_feederThreadsStarted; }

    /// True when the output plays on the silent loopback device because no real device opened.
    bool isSilent() const { return m_loopback; }

    /// The OpenAL context (null when no device opened) and, while started, the source.
    ALCcontext* context() const { return m_context; }
    ALuint source() const { return m_source; }

    /// Outputs started at present, over the whole process.
    static int startedOutputCount();

    /// The interruption listener of the audio session: state 1 stops every live output, state 0 starts
    /// every live output; other states do nothing.
    static void interruptionListenerCallback(void* userData, uint32_t state);

    /// The device that outputs made afterwards open, by its OpenAL name; empty for the default device.
    static void setDeviceName(const std::string& name);

private:
    bool openDevice();
    bool openLoopbackDevice();
    bool startLocked();
    void releaseSourceAndBuffers();
    void threadFunc();
    void fillBuffer();
    void renderLoopback();
    bool loadBuffer(ALuint buffer);
    bool checkAL(const char* operation);
    bool checkFeederAL(const char* operation);

    AudioConfiguration m_configuration;
    lang::Ptr<AudioMixer> m_mixer;
    lang::Ptr<lang::Thread> m_thread;
    lang::Mutex m_mutex;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_buffers[BUFFER_COUNT] = {};
    bool m_haveBuffers = false;
    ALuint m_source = 0;
    bool m_haveSource = false;
    ALenum m_format = 0;
    float m_gain = -1.0f;
    float m_minGain = 0.0f;
    float m_maxGain = 1.0f;
    int m_bufferBytes = 0;
    std::vector<int16_t> m_samples;
    std::atomic<bool> m_started{false};
    int m_feederThreadsStarted = 0;

    // The loopback device: rendered by the feeder as time passes.
    bool m_loopback = false;
    std::vector<int16_t> m_renderScratch;
    std::chrono::steady_clock::time_point m_renderStart;
    int64_t m_framesRendered = 0;
    bool m_feederErrorLogged = false;
};

} // namespace audio
