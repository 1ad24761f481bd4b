/*
 * Keeps audio clips and sprites by name and passes playback requests to one audio output. Sound
 * files are opened under the audio folder and become clips, either streamed or decoded to PCM up
 * front. Clips can be loaded before an output exists, but starting the output and playing or
 * stopping clips throw until createAudioOutput has run. Asking whether a clip plays, or stopping
 * the output, treats a missing output as nothing to do.
 */
#include <algorithm>
#include <audio/AudioReader.h>
#include <game/Resources.h>
#include <io/BundleInputStream.h>
#include <io/FileFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace game {

namespace {

/// Bytes decoded per step when the size of a sound is not known ahead.
constexpr int DECODE_STEP = 4096;

} // namespace

Resources::Resources(gr::Context* context) : m_context(context) {}

Resources::~Resources() = default;

lang::Ptr<audio::AudioOutput> Resources::createAudioOutput(const audio::AudioConfiguration& configuration) {
    // Drops this reference to the old output before the new one is constructed, so both need not
    // exist at once. If the constructor throws, no output is left.
    m_output = nullptr;
    m_output = new audio::AudioOutput(configuration);
    return m_output;
}

// A negative dataSize means the size is unknown, and the sound is then read step by step; read
// gets the destination, the byte offset and the length, and returns the bytes delivered.
std::vector<unsigned char> Resources::decodeWhole(int dataSize,
                                                  const std::function<int(void*, int, int)>& read) {
    std::vector<unsigned char> buffer;
    if (dataSize >= 0) {
        buffer.resize(size_t(dataSize));
        // A short count trims the buffer and a negative one becomes 0: dataSize 1000 with 600
        // delivered gives 600 bytes, with -1 an empty result.
        const int delivered = dataSize > 0 ? std::clamp(read(buffer.data(), 0, dataSize), 0, dataSize) : 0;
        buffer.resize(size_t(delivered));
        return buffer;
    }
    size_t total = 0;
    int delivered = 0;
    do {
        // Guarantees room for a full step before each read. The size goes 4096, 8192, 16384 and
        // then doubles, which keeps the copying low for long sounds.
        if (buffer.size() < total + DECODE_STEP)
            buffer.resize(std::max(buffer.size() + DECODE_STEP, buffer.size() * 2));
        delivered = std::clamp(read(buffer.data() + total, int(total), DECODE_STEP), 0, DECODE_STEP);
        // A step below 4096 bytes counts as the end of the data, so read must fill each step until
        // then: 10000 bytes arrive as 4096, 4096 and 1808.
        total += size_t(delivered);
    } while (delivered == DECODE_STEP);
    buffer.resize(total);
    return buffer;
}

void Resources::createAudio(const std::string& fileName, const std::string& name, bool stream) {
    const io::PathName path(m_audioFolder, io::PathName(fileName));
    const lang::Ptr<io::InputStream> file = new io::BundleInputStream(path.path());
    const io::FileFormat format = io::guessFileFormat(fileName);

    lang::Ptr<audio::AudioClip> clip;
    if (stream) {
        clip = new audio::AudioClip(file, format);
    } else {
        const lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(file, format);
        const std::vector<unsigned char> pcm =
            decodeWhole(reader->dataSize(), [&reader](void* dst, int offset, int length) {
                return reader->readData(dst, offset, length);
            });
        const audio::AudioConfiguration configuration{reader->channels(), reader->bitsPerSample(),
                                                      reader->sampleRate()};
        clip = new audio::AudioClip(pcm.data(), int(pcm.size()), configuration);
    }

    // Reached only once the new clip exists, so a failed load keeps the old one. The old clip is
    // stopped while the map still holds it, because afterwards the name leads to the new clip
    // only.
    const auto existing = m_audioClips.find(name);
    if (existing != m_audioClips.end() && m_output)
        m_output->stopClip(existing->second.get());
    m_audioClips[name] = clip;
}

audio::AudioClip* Resources::getAudio(const std::string& name) const {
    const auto found = m_audioClips.find(name);
    return found == m_audioClips.end() ? nullptr : found->second.get();
}

int Resources::playAudio(const std::string& name, float volume, bool loop, int track) {
    if (!m_output)
        throw lang::Exception(lang::Format("Trying to play audio clip but no audio output has been created"));
    const auto found = m_audioClips.find(name);
    // An unknown name is no error here: it gives -1, while a missing output throws.
    if (found == m_audioClips.end())
        return -1;
    return m_output->playClip(found->second, volume, loop, track);
}

void Resources::stopAudio(const std::string& name) {
    if (!m_output)
        throw lang::Exception(lang::Format("Trying to stop audio clip but no audio output has been created"));
    const auto found = m_audioClips.find(name);
    if (found != m_audioClips.end())
        m_output->stopClip(found->second.get());
}

void Resources::stopAllAudio() {
    if (!m_output)
        throw lang::Exception(
            lang::Format("Trying to stop all audio clips but no audio output has been created"));
    m_output->stopClips();
}

bool Resources::isAudioPlaying(const std::string& name) const {
    if (!m_output)
        return false;
    const auto found = m_audioClips.find(name);
    return found != m_audioClips.end() && m_output->isClipPlaying(found->second.get());
}

bool Resources::startAudioOutput() {
    if (!m_output)
        throw lang::Exception(
            lang::Format("Trying to start audio output but no audio output has been created"));
    return m_output->startOutput();
}

void Resources::stopAudioOutput() {
    if (m_output)
        m_output->stopOutput();
}

void Resources::setSprite(const std::string& name, const SpriteEntry& entry) {
    m_sprites[name] = entry;
}

Sprite* Resources::getSprite(const std::string& name) const {
    const auto found = m_sprites.find(name);
    // An entry of another kind under this name counts as not found.
    return found != m_sprites.end() && found->second.kind == SPRITE ? found->second.sprite : nullptr;
}

} // namespace game
