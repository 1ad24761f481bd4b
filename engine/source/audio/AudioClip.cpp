/*
 * Gives access to the samples of a clip, read from a stream in a file format or from raw bytes
 * with a stated configuration. The read position lives in the caller's cursor and not in the clip,
 * so several instances can play one clip, each at its own place. The format queries are answered
 * by the reader.
 */
#include <audio/AudioClip.h>
#include <io/ByteArrayInputStream.h>

namespace audio {

AudioClip::AudioClip(const lang::Ptr<io::InputStream>& stream, io::FileFormat format)
    : m_stream(stream), m_reader(new AudioReader(stream, format)) {}

AudioClip::AudioClip(const void* data, int byteCount, const AudioConfiguration& configuration)
    : m_stream(new io::ByteArrayInputStream(data, byteCount)),
      m_reader(new AudioReader(m_stream, configuration)) {}

AudioClip::~AudioClip() = default;

int AudioClip::getData(void* dst, int length, AudioClipCursor& cursor) {
    const int count = m_reader->readData(dst, cursor.position(), length);
    // Moves by what was read, not by what was asked for: a request for 4096 bytes at position 1000
    // that yields 600 leaves the cursor at 1600.
    cursor.advance(count);
    return count;
}

int AudioClip::audioFormat() const {
    return m_reader->audioFormat();
}

int AudioClip::channels() const {
    return m_reader->channels();
}

unsigned int AudioClip::sampleRate() const {
    return m_reader->sampleRate();
}

int AudioClip::byteRate() const {
    return m_reader->byteRate();
}

int AudioClip::blockAlign() const {
    return m_reader->blockAlign();
}

int AudioClip::bitsPerSample() const {
    return m_reader->bitsPerSample();
}

int AudioClip::dataSize() const {
    return m_reader->dataSize();
}

} // namespace audio
