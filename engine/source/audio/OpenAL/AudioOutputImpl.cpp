/*
 * Plays the mixer's output through an OpenAL source fed from a queue of buffers. The constructor
 * checks the configuration and opens a device and context, or a silent loopback device if that
 * fails. startOutput() fills and queues the buffers and starts a feeder thread, which keeps
 * refilling the ones already played until stopOutput() clears m_started and joins it. m_mutex
 * orders the starts and stops of one output; the set of live outputs has its own mutex, through
 * which session interruptions reach them.
 */
#define AL_ALEXT_PROTOTYPES
#include "audio/OpenAL/AudioOutputImpl.h"

#include "audio/linux/AudioSession.h"
#include "audio/linux/QuietLibraries.h"

#include <AL/alext.h>
#include <algorithm>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Functor.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <mutex>
#include <set>

namespace audio {

namespace {

constexpr const char* TAG = "Audio";

const unsigned int SUPPORTED_RATES[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                        32000, 44100, 48000, 64000, 88200, 96000};

/// The live outputs that interruptions stop and start, and the mutex that guards them. Made on first use,
/// so that outputs made during static initialisation find them.
std::set<AudioOutputImpl*>& instances() {
    static std::set<AudioOutputImpl*> set;
    return set;
}

lang::Mutex& instancesMutex() {
    static lang::Mutex mutex;
    return mutex;
}

// Counts started outputs across the process; the audio session is deactivated when it falls to 0.
std::atomic<int> g_startedOutputs{0};

std::mutex g_deviceNameMutex;
std::string g_deviceName;

std::string deviceName() {
    std::lock_guard<std::mutex> lock(g_deviceNameMutex);
    return g_deviceName;
}

bool threadContextsSupported() {
    static const bool supported = alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE;
    return supported;
}

/// Makes `context` the calling thread's OpenAL context for a scope, so that outputs on several threads never
/// act on each other's source. Without thread-local contexts the process-wide current context is set.
class ContextScope {
public:
    explicit ContextScope(ALCcontext* context) {
        if (threadContextsSupported())
            alcSetThreadContext(context);
        else
            alcMakeContextCurrent(context);
    }
    // Without thread-local contexts the context stays current after the scope, which is why
    // ~AudioOutputImpl() checks for it.
    ~ContextScope() {
        if (threadContextsSupported())
            alcSetThreadContext(nullptr);
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

const char* alErrorText(ALenum error) {
    const ALchar* text = alGetString(error);
    return text ? text : "unknown error";
}

const char* alcErrorText(ALCdevice* device, ALCenum error) {
    const ALCchar* text = alcGetString(device, error);
    return text ? text : "unknown error";
}

} // namespace

// The checks come before the output joins instances(), so a refused configuration leaves no
// pointer to a dead object there. A machine with no device still gets an output; startOutput()
// then returns false.
AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& configuration)
    : m_configuration(configuration), m_mixer(new AudioMixer) {
    if (configuration.channels != 1 && configuration.channels != 2)
        throw lang::Exception(lang::Format("Unsupported count of channels while creating AudioOutput"));
    if (configuration.bitsPerSample != 8 && configuration.bitsPerSample != 16)
        throw lang::Exception(lang::Format("Unsupported bits per sample while creating AudioOutput"));
    if (std::find(std::begin(SUPPORTED_RATES), std::end(SUPPORTED_RATES), configuration.sampleRate) ==
        std::end(SUPPORTED_RATES))
        throw lang::Exception(lang::Format("Unsupported samples per second while creating AudioOutput"));

    {
        lang::MutexLock lock(instancesMutex());
        instances().insert(this);
    }

    static std::atomic<bool> sessionInitialized{false};
    // Repeated by each new output until one initialisation succeeds.
    if (!sessionInitialized.load()) {
        if (detail::session::initialize(&AudioOutputImpl::interruptionListenerCallback, nullptr))
            sessionInitialized = true;
    }

    if (configuration.channels == 1)
        m_format = configuration.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    else
        m_format = configuration.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    m_bufferBytes = bufferBytesFor(configuration);
    m_samples.resize(size_t(m_bufferBytes) / 2);

    // Not the libraries' own account of a device that does not open: the output logs its own.
    detail::quietSoundLibraries();
    if (!openDevice() && !openLoopbackDevice()) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No audio device could be opened; the output cannot start");
    }
}

// Leaves instances() first: once that lock has been held, no interruption can stop or start this
// output while it is torn down. The source and buffers go in stopOutput(), before the context they
// belong to, and the context goes before its device.
AudioOutputImpl::~AudioOutputImpl() {
    {
        lang::MutexLock lock(instancesMutex());
        instances().erase(this);
    }
    stopOutput();
    if (m_context) {
        if (!threadContextsSupported() && alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device)
        alcCloseDevice(m_device);
}

// Takes 1/40 second of sound, rounds it up to whole frames and then to a power of two. At 44100
// Hz, stereo, 16 bits: 176400 / 40 = 4410, up to 4412 for 4-byte frames, then 8192, or about 46
// ms. The result still holds whole frames, as these are 1, 2 or 4 bytes long.
int AudioOutputImpl::bufferBytesFor(const AudioConfiguration& configuration) {
    const int frameBytes = configuration.bitsPerSample / 8 * configuration.channels;
    if (frameBytes <= 0)
        return 0;
    int bytes = int(int64_t(frameBytes) * configuration.sampleRate / 40);
    if (bytes % frameBytes != 0)
        bytes += frameBytes - bytes % frameBytes;
    int power = 1;
    while (power < bytes)
        power <<= 1;
    return power;
}

int AudioOutputImpl::startedOutputCount() {
    return g_startedOutputs.load();
}

// Affects only outputs made afterwards, since the name is read when the constructor opens the
// device. An empty name means the default device.
void AudioOutputImpl::setDeviceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_deviceNameMutex);
    g_deviceName = name;
}

// Sets both m_device and m_context or leaves both null, which lets the constructor try the
// loopback device next.
bool AudioOutputImpl::openDevice() {
    const std::string name = deviceName();
    m_device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!m_device) {
        // OpenAL names no cause worth showing here (a machine without a sound card reads "Out of Memory").
        alcGetError(nullptr);
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No audio device: \"%s\" did not open, so the program runs silent",
                       name.empty() ? "default" : name.c_str());
        return false;
    }
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        const ALCenum error = alcGetError(m_device);
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to create an OpenAL context (%s); running without sound",
                       alcErrorText(m_device, error));
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    return true;
}

// A loopback device mixes only when asked, so m_loopback tells the feeder to pull frames through
// renderLoopback(). Without that pull no buffer would ever count as played and the clips would
// stand still.
bool AudioOutputImpl::openLoopbackDevice() {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
        return false;
    m_device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!m_device)
        return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 ALCint(m_configuration.sampleRate),
                                 0};
    if (alcIsRenderFormatSupportedSOFT(m_device, ALCsizei(m_configuration.sampleRate), ALC_STEREO_SOFT,
                                       ALC_SHORT_SOFT) == ALC_TRUE) {
        m_context = alcCreateContext(m_device, attributes);
    }
    if (!m_context) {
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    m_loopback = true;
    // Holds a tenth of a second of stereo: 4410 frames, or 8820 values, at 44100 Hz.
    m_renderScratch.resize(size_t(m_configuration.sampleRate) / 10 * 2);
    return true;
}

// alGetError() also clears the error, so a check covers the calls since the one before it.
bool AudioOutputImpl::checkAL(const char* operation) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "OpenAL failed to %s: %s",
                   operation, alErrorText(error));
    return false;
}

bool AudioOutputImpl::checkFeederAL(const char* operation) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    // Logged once per start: the feeder would otherwise repeat it every period.
    if (!m_feederErrorLogged) {
        m_feederErrorLogged = true;
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "OpenAL failed to %s: %s", operation, alErrorText(error));
    }
    return false;
}

// Returns true at once if already started. m_started is set before startLocked(), because the
// feeder leaves its loop when it reads false. A failed start takes back the flag, the thread, the
// source and buffers, the mixer's start and the count.
bool AudioOutputImpl::startOutput() {
    lang::MutexLock lock(m_mutex);
    if (isStarted())
        return true;
    if (!m_context) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "The audio output has no device and cannot start");
        return false;
    }
    m_started = true;
    ++g_startedOutputs;
    m_mixer->start();
    detail::session::setCategory(detail::session::CATEGORY_AMBIENT);
    detail::session::setActive(true);

    if (startLocked())
        return true;

    m_started = false;
    m_thread = nullptr;
    {
        ContextScope scope(m_context);
        releaseSourceAndBuffers();
    }
    m_mixer->stop();
    if (--g_startedOutputs == 0)
        detail::session::setActive(false);
    return false;
}

// Mixes one buffer's worth of sound and uploads it. m_samples is reused by each call without a
// lock of its own: startLocked() fills it before the feeder exists, and after that the feeder
// does.
bool AudioOutputImpl::loadBuffer(ALuint buffer) {
    if (m_configuration.bitsPerSample == 16)
        m_mixer->mixUnlimited16(m_configuration, m_samples.data(), m_bufferBytes);
    else
        m_mixer->mixUnlimited8(m_configuration, m_samples.data(), m_bufferBytes);
    alBufferData(buffer, m_format, m_samples.data(), m_bufferBytes, ALsizei(m_configuration.sampleRate));
    return alGetError() == AL_NO_ERROR;
}

// Called with m_mutex held. On false, what was made so far stays, and m_haveBuffers and
// m_haveSource tell releaseSourceAndBuffers() what to delete.
bool AudioOutputImpl::startLocked() {
    ContextScope scope(m_context);
    // Undoes the alcSuspendContext() of an earlier stopOutput().
    alcProcessContext(m_context);
    // Drops an error left from before, which the first check would otherwise blame on
    // alGenBuffers().
    alGetError();

    alGenBuffers(BUFFER_COUNT, m_buffers);
    if (!checkAL("generate buffers"))
        return false;
    m_haveBuffers = true;
    alGenSources(1, &m_source);
    if (!checkAL("generate a source"))
        return false;
    m_haveSource = true;

    alGetSourcef(m_source, AL_MIN_GAIN, &m_minGain);
    alGetSourcef(m_source, AL_MAX_GAIN, &m_maxGain);
    if (!checkAL("read the source's gain range"))
        return false;
    if (m_gain == -1.0f)
        m_gain = m_maxGain;

    // Fixes the source at the listener with no distance falloff, so only the gain sets its level.
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(m_source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(m_source, AL_GAIN, m_gain);
    if (!checkAL("set up the source"))
        return false;

    for (ALuint buffer : m_buffers) {
        if (!loadBuffer(buffer)) {
            lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "OpenAL failed to fill a buffer");
            return false;
        }
    }
    alSourceQueueBuffers(m_source, BUFFER_COUNT, m_buffers);
    alSourcePlay(m_source);
    if (!checkAL("queue and play the buffers"))
        return false;

    m_feederErrorLogged = false;
    m_framesRendered = 0;
    m_renderStart = std::chrono::steady_clock::now();
    try {
        m_thread = new lang::Thread(lang::Functor([this] { threadFunc(); }), true);
    } catch (const lang::Exception& error) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "The audio feeder thread could not start: %s", error.what());
        return false;
    }
    ++m_feederThreadsStarted;
    // A priority the system refuses leaves the thread as it is.
    m_thread->setPriority(m_thread->priority() + 5);
    return true;
}

// The source goes first, because OpenAL refuses to delete buffers still attached to one. The wait
// for it to stop is bounded at 100 tries of 1 ms. Needs the output's context current and the
// feeder gone.
void AudioOutputImpl::releaseSourceAndBuffers() {
    if (m_haveSource) {
        alSourceStop(m_source);
        ALint state = AL_STOPPED;
        for (int tries = 0; tries < 100; ++tries) {
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (alGetError() != AL_NO_ERROR || state != AL_PLAYING)
                break;
            lang::Thread::sleep(1);
        }
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        checkAL("delete the source");
        m_haveSource = false;
    }
    if (m_haveBuffers) {
        alDeleteBuffers(BUFFER_COUNT, m_buffers);
        checkAL("delete the buffers");
        m_haveBuffers = false;
    }
}

// m_started must be false before m_thread is cleared, or the join would wait for a loop that
// doesn't end. Only then are the source and buffers released, as the feeder uses them without
// taking m_mutex.
void AudioOutputImpl::stopOutput() {
    lang::MutexLock lock(m_mutex);
    if (!isStarted())
        return;
    m_started = false;
    const int stillStarted = --g_startedOutputs;
    m_thread = nullptr; // joins the feeder, which leaves its loop within one period
    {
        ContextScope scope(m_context);
        releaseSourceAndBuffers();
        m_mixer->stop();
        if (stillStarted == 0)
            detail::session::setActive(false);
        alcSuspendContext(m_context);
    }
}

// Sleeps first, since startLocked() has just queued full buffers. On a loopback device rendering
// comes before fillBuffer(), as it is what gets buffers processed.
void AudioOutputImpl::threadFunc() {
    if (threadContextsSupported())
        alcSetThreadContext(m_context);
    while (isStarted()) {
        lang::Thread::sleep(FEEDER_PERIOD_MS);
        if (m_loopback)
            renderLoopback();
        fillBuffer();
    }
    if (threadContextsSupported())
        alcSetThreadContext(nullptr);
}

// Renders the frames that real time has made due since m_renderStart: 2205 after 50 ms at 44100
// Hz. After a first stall of one second 44100 are due; 4410 are rendered and the count jumps to
// 39690, so the frames between are dropped and one scratch buffer's worth remains to catch up.
void AudioOutputImpl::renderLoopback() {
    const auto elapsed = std::chrono::steady_clock::now() - m_renderStart;
    const int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                        m_configuration.sampleRate / 1000000;
    const int64_t capacity = int64_t(m_renderScratch.size() / 2);
    // After a long stall the device catches up at most one scratch buffer per period.
    int64_t frames = std::min(due - m_framesRendered, capacity);
    if (frames <= 0)
        return;
    alcRenderSamplesSOFT(m_device, m_renderScratch.data(), ALCsizei(frames));
    m_framesRendered = std::max(m_framesRendered + frames, due - capacity);
}

// Waits for two played buffers, then refills and requeues them in the order they were played. A
// source that ran through its whole queue has stopped by itself and needs alSourcePlay() again.
void AudioOutputImpl::fillBuffer() {
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    if (!checkFeederAL("read the processed buffers") || processed < 2)
        return;
    // `done` has room for BUFFER_COUNT names, so the count must not exceed it.
    processed = std::min<ALint>(processed, BUFFER_COUNT);
    ALuint done[BUFFER_COUNT];
    alSourceUnqueueBuffers(m_source, processed, done);
    if (!checkFeederAL("unqueue buffers"))
        return;
    for (int i = 0; i < processed; ++i) {
        if (!loadBuffer(done[i]) && !m_feederErrorLogged) {
            m_feederErrorLogged = true;
            lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "OpenAL failed to fill a buffer");
        }
    }
    alSourceQueueBuffers(m_source, processed, done);
    if (!checkFeederAL("queue buffers"))
        return;
    ALint state = AL_PLAYING;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (checkFeederAL("read the source state") && state == AL_STOPPED) {
        alSourcePlay(m_source);
        checkFeederAL("restart the source");
    }
}

// Holds instancesMutex() throughout, so ~AudioOutputImpl() waits at its erase and the pointers
// stay valid. Locks are thus taken in the order instancesMutex(), then an output's m_mutex; taking
// them the other way round elsewhere could deadlock.
void AudioOutputImpl::interruptionListenerCallback(void*, uint32_t state) {
    lang::MutexLock lock(instancesMutex());
    if (state == detail::session::INTERRUPTION_BEGIN) {
        for (AudioOutputImpl* output : instances())
            output->stopOutput();
    } else if (state == detail::session::INTERRUPTION_END) {
        for (AudioOutputImpl* output : instances())
            output->startOutput();
    }
}

} // namespace audio
