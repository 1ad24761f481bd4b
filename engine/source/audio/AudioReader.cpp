#include <algorithm>
#include <audio/AudioReader.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <mpg123.h>
#include <mutex>
#include <string>

namespace audio {

namespace {

/// Bytes read from the stream per step while an MP3 is fed to the decoder.
constexpr int MP3_CHUNK = 2048;

/// The largest "fmt " chunk read; longer ones are read that far and the rest skipped.
constexpr uint32_t MAX_FMT_BYTES = 128;

/// The PCM fields of a "fmt " chunk end at byte 16.
constexpr uint32_t MIN_FMT_BYTES = 16;

/// Live MP3 readers: the first initialises the library, the last releases it. Readers may be released on
/// the audio feeder thread (it drops the last reference to a clip that was stopped and replaced), so the
/// count is guarded.
std::mutex g_libraryMutex;
int g_libraryUsers = 0;

bool acquireLibrary() {
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (g_libraryUsers == 0 && mpg123_init() != MPG123_OK)
        return false;
    ++g_libraryUsers;
    return true;
}

void releaseLibrary() {
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (--g_libraryUsers == 0)
        mpg123_exit();
}

uint32_t little32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

int little16(const unsigned char* bytes) {
    return int(bytes[0]) | int(bytes[1]) << 8;
}

} // namespace

AudioReader::AudioReader(const lang::Ptr<io::InputStream>& stream, io::FileFormat format) {
    m_stream = stream;
    if (format == io::FILEFORMAT_UNKNOWN) {
        // Without a layout from the caller, bytes of an unknown kind would play as noise.
        m_fileFormat = io::FILEFORMAT_WAV;
        throw io::IOException(lang::Format("Unsupported audio format {0}", m_stream->toString()));
    }
    readHeader(format, AudioConfiguration());
}

AudioReader::AudioReader(const lang::Ptr<io::InputStream>& stream, const AudioConfiguration& configuration) {
    m_stream = stream;
    readHeader(io::FILEFORMAT_UNKNOWN, configuration);
}

AudioReader::~AudioReader() {
    releaseDecoder();
}

void AudioReader::reset(const lang::Ptr<io::InputStream>& stream, io::FileFormat format,
                        const AudioConfiguration& configuration) {
    clear();
    m_stream = stream;
    readHeader(format, configuration);
}

void AudioReader::clear() {
    releaseDecoder();
    m_stream = nullptr;
    m_fileFormat = io::FILEFORMAT_UNKNOWN;
    m_audioFormat = 0;
    m_channels = 0;
    m_sampleRate = 0;
    m_byteRate = 0;
    m_blockAlign = 0;
    m_bitsPerSample = 0;
    m_dataSize = 0;
    m_dataStart = 0;
    m_mp3 = Mp3Position();
}

void AudioReader::readHeader(io::FileFormat format, const AudioConfiguration& configuration) {
    try {
        switch (format) {
        case io::FILEFORMAT_UNKNOWN:
            readRawHeader(configuration);
            break;
        case io::FILEFORMAT_WAV:
            m_fileFormat = io::FILEFORMAT_WAV;
            readWavHeader();
            break;
        case io::FILEFORMAT_MP3:
            m_fileFormat = io::FILEFORMAT_MP3;
            readMp3Header();
            break;
        default:
            throw io::IOException(
                lang::Format("Unsupported audio file format while reading {0}", m_stream->toString()));
        }
        checkLayout();
    } catch (...) {
        // A reader that failed holds no sound: reset() callers may keep using it.
        lang::Ptr<io::InputStream> stream = m_stream;
        clear();
        m_stream = stream;
        m_fileFormat = io::FILEFORMAT_WAV;
        throw;
    }
}

void AudioReader::checkLayout() {
    const AudioConfiguration layout{m_channels, m_bitsPerSample, m_sampleRate};
    if (!layout.isMixable())
        throw lang::Exception(
            lang::Format("Unsupported audio layout of {0} channels, {1} bits per sample and {2} Hz in {3}",
                         m_channels, m_bitsPerSample, std::to_string(m_sampleRate), m_stream->toString()));
    // A sound that ends inside a frame would shift every frame of a loop after its first pass.
    if (m_dataSize > 0)
        m_dataSize -= m_dataSize % layout.frameBytes();
}

void AudioReader::readRawHeader(const AudioConfiguration& configuration) {
    m_fileFormat = io::FILEFORMAT_WAV;
    m_audioFormat = 1;
    m_channels = configuration.channels;
    m_sampleRate = configuration.sampleRate;
    m_bitsPerSample = configuration.bitsPerSample;
    m_blockAlign = m_channels * m_bitsPerSample / 8;
    m_byteRate = int(int64_t(m_blockAlign) * m_sampleRate);
    m_dataSize = m_stream->available();
    m_dataStart = 0;
}

void AudioReader::readFully(void* buffer, int count) {
    int got = 0;
    while (got < count) {
        const int n = m_stream->read(static_cast<unsigned char*>(buffer) + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < count)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, m_stream->toString()));
}

void AudioReader::readWavHeader() {
    const int total = m_stream->available();
    unsigned char riff[12];
    readFully(riff, 12);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported"));

    bool haveFormat = false;
    while (m_stream->available() > 0) {
        unsigned char header[8];
        readFully(header, 8);
        const uint32_t size = little32(header + 4);
        // RIFF pads every chunk to an even length; the pad byte is not counted in the size.
        const int64_t padded = int64_t(size) + (size & 1);

        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < MIN_FMT_BYTES)
                throw io::IOException(lang::Format("Invalid fmt chunk of {0} bytes in {1}", double(size),
                                                   m_stream->toString()));
            unsigned char format[MAX_FMT_BYTES];
            const uint32_t used = std::min(size, MAX_FMT_BYTES);
            readFully(format, int(used));
            const int tag = little16(format);
            if (tag != 1)
                throw lang::Exception(
                    lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", tag));
            m_audioFormat = tag;
            m_channels = little16(format + 2);
            m_sampleRate = little32(format + 4);
            m_byteRate = int(std::min<uint32_t>(little32(format + 8), INT_MAX));
            m_blockAlign = little16(format + 12);
            m_bitsPerSample = little16(format + 14);
            haveFormat = true;
            const int64_t rest = padded - used;
            if (rest > 0 && rest <= m_stream->available())
                m_stream->skip(int(rest));
            else if (rest > 0)
                break;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                throw lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file"));
            const int available = m_stream->available();
            m_dataStart = total - available;
            // A file cut short (or one that states a size it never had) holds only what is left.
            m_dataSize = int(std::min<int64_t>(size, std::max(available, 0)));
            return;
        } else {
            // A chunk that claims more than the stream holds ends the header.
            if (padded > m_stream->available())
                break;
            m_stream->skip(int(padded));
        }
    }
    m_dataSize = 0;
}

void AudioReader::readMp3Header() {
    if (!acquireLibrary())
        throw io::IOException(
            lang::Format("Failed to initialize MPG123 while reading {0}", m_stream->toString()));
    openDecoder();

    unsigned char chunk[MP3_CHUNK];
    for (;;) {
        const int n = readStreamChunk(chunk);
        // A stream that ends before the first frame's format is known would be asked for input forever.
        if (n < 1)
            throw io::IOException(
                lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
        size_t done = 0;
        const int result = mpg123_decode(m_decoder, chunk, size_t(n), nullptr, 0, &done);
        if (result == MPG123_NEW_FORMAT)
            break;
        if (result != MPG123_NEED_MORE)
            throw io::IOException(
                lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
    }

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_decoder, &rate, &channels, &encoding) != MPG123_OK)
        throw io::IOException(
            lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
    m_audioFormat = 0;
    m_channels = channels;
    m_sampleRate = rate > 0 && rate <= long(UINT_MAX) ? static_cast<unsigned int>(rate) : 0;
    m_byteRate = 0;
    m_blockAlign = 0;
    if ((encoding & MPG123_ENC_8) == MPG123_ENC_8)
        m_bitsPerSample = 8;
    else if (encoding & MPG123_ENC_16)
        m_bitsPerSample = 16;
    else if (encoding & MPG123_ENC_32)
        m_bitsPerSample = 32;
    else
        throw io::IOException(
            lang::Format("Invalid bits per sample while reading {0}", m_stream->toString()));
    m_dataSize = -1;
    m_dataStart = 0;
    m_mp3 = Mp3Position();
    m_mp3.encoding = encoding;
    m_mp3.samplesPerFrame = mpg123_spf(m_decoder);
    // A decoder holds large tables and buffers, and many clips are read long after they are opened or
    // never: the first read opens a fresh one, which decodes from the start as this one would.
    releaseDecoder();
}

bool AudioReader::openMp3() {
    // The header's decoder gave its use of the library back; restarting holds it again on success.
    return acquireLibrary() && restartMp3();
}

void AudioReader::openDecoder() {
    int error = MPG123_OK;
    m_decoder = mpg123_new(nullptr, &error);
    if (!m_decoder) {
        releaseLibrary();
        throw io::IOException(
            lang::Format("Failed to allocate MPG123 while reading {0}", m_stream->toString()));
    }
    mpg123_param(m_decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open_feed(m_decoder) != MPG123_OK)
        throw io::IOException(
            lang::Format("Failed to open MPG123 feed while reading {0}", m_stream->toString()));
}

void AudioReader::releaseDecoder() {
    if (m_decoder) {
        mpg123_delete(m_decoder);
        m_decoder = nullptr;
        releaseLibrary();
    }
}

int AudioReader::readData(void* dst, int byteOffset, int length) {
    if (byteOffset < 0 || length <= 0 || !dst)
        return 0;
    switch (m_fileFormat) {
    case io::FILEFORMAT_WAV:
        return readWavData(dst, byteOffset, length);
    case io::FILEFORMAT_MP3:
        return readMp3Data(dst, byteOffset, length);
    default:
        throw io::IOException(lang::Format("Unsupported audio file format while reading {0}",
                                           m_stream ? m_stream->toString() : ""));
    }
}

int AudioReader::readWavData(void* dst, int byteOffset, int length) {
    if (byteOffset >= m_dataSize)
        return 0;
    const int count = std::min(length, m_dataSize - byteOffset);
    const int64_t position = int64_t(m_dataStart) + byteOffset;
    if (position > INT_MAX)
        return 0;
    try {
        if (!m_stream->seek(int(position), io::InputStream::SEEKMODE_BEGIN))
            return 0;
        return std::clamp(m_stream->read(dst, count), 0, count);
    } catch (const io::IOException& error) {
        lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", error.what());
        return 0;
    }
}

int AudioReader::readStreamChunk(unsigned char* buffer) {
    try {
        return m_stream->read(buffer, MP3_CHUNK);
    } catch (const io::IOException& error) {
        lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", error.what());
        return 0;
    }
}

bool AudioReader::seekMp3(int64_t byteOffset) {
    if (byteOffset == m_mp3.next)
        return true;
    if (m_mp3.end >= 0 && byteOffset >= m_mp3.end)
        return false;
    const int frameBytes = m_channels * (m_bitsPerSample / 8);
    const int64_t frame = byteOffset / frameBytes;
    const int64_t frameStart = frame * frameBytes;
    if (byteOffset < m_mp3.next || (frameStart > m_mp3.next && frameStart <= m_mp3.checked)) {
        // Back to the start, or past a change of layout that the decoder has seen: a fresh decoder,
        // which decodes the first frames exactly as the first reading did. The library seeks only over
        // frames known to share the first frame's layout.
        if (frame == 0 || m_mp3.end >= 0) {
            if (!restartMp3())
                return false;
        }
        if (frame > 0 && !feedSeekMp3(frame))
            return false;
    }
    // What is left lies within one frame, or beyond what was decoded so far: decode up to it, so that
    // a change of layout on the way is met.
    unsigned char skipped[MP3_CHUNK];
    while (m_mp3.next < byteOffset) {
        const int step = int(std::min<int64_t>(byteOffset - m_mp3.next, MP3_CHUNK));
        if (decodeMp3(skipped, step) < 1)
            return false;
    }
    return m_mp3.next == byteOffset;
}

bool AudioReader::restartMp3() {
    mpg123_delete(m_decoder);
    m_decoder = nullptr;
    m_mp3.next = 0;
    m_mp3.frame = nullptr;
    m_mp3.frameLeft = 0;
    try {
        openDecoder();
    } catch (const io::IOException& error) {
        lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", error.what());
        if (m_decoder) {
            mpg123_delete(m_decoder);
            m_decoder = nullptr;
            releaseLibrary();
        }
        return false;
    }
    return m_stream->seek(0, io::InputStream::SEEKMODE_BEGIN);
}

bool AudioReader::feedSeekMp3(int64_t frame) {
    m_mp3.frame = nullptr;
    m_mp3.frameLeft = 0;
    unsigned char chunk[MP3_CHUNK];
    off_t inputOffset = 0;
    for (;;) {
        const off_t result = mpg123_feedseek(m_decoder, off_t(frame), SEEK_SET, &inputOffset);
        if (result >= 0)
            break;
        if (result != MPG123_NEED_MORE)
            return false;
        // The decoder wants more of the stream to find the frame; a stream at its end ends the seek.
        const int n = readStreamChunk(chunk);
        if (n < 1)
            return false;
        if (mpg123_feed(m_decoder, chunk, size_t(n)) != MPG123_OK)
            return false;
    }
    if (inputOffset < 0 || inputOffset > INT_MAX)
        return false;
    if (!m_stream->seek(int(inputOffset), io::InputStream::SEEKMODE_BEGIN))
        return false;
    m_mp3.next = frame * (m_channels * (m_bitsPerSample / 8));
    return true;
}

int AudioReader::readMp3Data(void* dst, int byteOffset, int length) {
    const int frameBytes = m_channels * (m_bitsPerSample / 8);
    if (frameBytes <= 0 || (!m_decoder && !openMp3()))
        return 0;
    if (!seekMp3(byteOffset))
        return 0;
    return decodeMp3(static_cast<unsigned char*>(dst), length);
}

int AudioReader::decodeMp3(unsigned char* dst, int length) {
    int written = 0;
    while (written < length) {
        if (m_mp3.frameLeft == 0 && !nextMp3Frame())
            break;
        const size_t count = std::min(m_mp3.frameLeft, size_t(length - written));
        std::memcpy(dst + written, m_mp3.frame, count);
        m_mp3.frame += count;
        m_mp3.frameLeft -= count;
        m_mp3.next += int64_t(count);
        written += int(count);
    }
    m_mp3.checked = std::max(m_mp3.checked, m_mp3.next);
    return written;
}

bool AudioReader::nextMp3Frame() {
    if (!m_decoder || (m_mp3.end >= 0 && m_mp3.next >= m_mp3.end))
        return false;
    unsigned char chunk[MP3_CHUNK];
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(m_decoder, &number, &audio, &bytes);
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            if (!isFirstLayout(result == MPG123_NEW_FORMAT)) {
                // The rest is in another layout: the sound ends here, every time it is read.
                m_mp3.end = m_mp3.next;
                return false;
            }
            if (result == MPG123_OK && audio && bytes > 0) {
                m_mp3.frame = audio;
                m_mp3.frameLeft = bytes;
                return true;
            }
            continue;
        }
        if (result != MPG123_NEED_MORE)
            return false;
        const int n = readStreamChunk(chunk);
        if (n < 0)
            lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d", n);
        if (n < 1 || mpg123_feed(m_decoder, chunk, size_t(n)) != MPG123_OK)
            return false;
    }
}

bool AudioReader::isFirstLayout(bool formatChanged) {
    if (formatChanged) {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(m_decoder, &rate, &channels, &encoding) != MPG123_OK)
            return false;
        if (rate != long(m_sampleRate) || channels != m_channels || encoding != m_mp3.encoding)
            return false;
    }
    return mpg123_spf(m_decoder) == m_mp3.samplesPerFrame;
}

} // namespace audio
