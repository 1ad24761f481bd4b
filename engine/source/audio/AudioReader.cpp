/*
 * Turns a WAV, MP3 or headerless PCM stream into PCM bytes that can be read from a given offset.
 * Opening or resetting a reader runs readHeader(), which parses the format, has checkLayout()
 * validate it and empties the reader if either throws; after that readData() serves the bytes. WAV
 * and raw data are read by seeking in the stream. For MP3 a small pool of decoders is kept, each
 * standing at some decoded position, and a read takes the nearest one and decodes up to the
 * offset. The decoders share the one stream, whose position m_streamPosition tracks.
 */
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

// Each true must be paired with one releaseLibrary(). When mpg123_init() fails the count stays 0,
// so the next caller tries again.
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

// Puts the lowest byte first whatever the machine's own byte order: 44 AC 00 00 in hex gives
// 0xAC44, or 44100.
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
    releaseDecoders();
}

// Unlike the constructor that takes a format, this accepts FILEFORMAT_UNKNOWN and then reads the
// stream as raw PCM in `configuration`. If the header fails the exception passes through, and the
// reader holds the new stream but no sound.
void AudioReader::reset(const lang::Ptr<io::InputStream>& stream, io::FileFormat format,
                        const AudioConfiguration& configuration) {
    clear();
    m_stream = stream;
    readHeader(format, configuration);
}

void AudioReader::clear() {
    releaseDecoders();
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
    // -1 means that the end of the decoded sound isn't known yet; 0 would make readMp3Data() treat
    // every offset as past the end.
    m_mp3End = -1;
    m_mp3SamplesPerFrame = 0;
    m_mp3Encoding = 0;
    m_streamPosition = -1;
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
        // With the data size at 0, the WAV format makes readData() return 0, where
        // FILEFORMAT_UNKNOWN would make it throw.
        m_fileFormat = io::FILEFORMAT_WAV;
        throw;
    }
}

// Needs the layout fields set by one of the header readers. It throws on a layout that isMixable()
// refuses and cuts m_dataSize to whole frames: with 4-byte frames, 1003 bytes become 1000. The -1
// of an MP3 is left as it is.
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

// Needs the stream at its beginning, because everything available counts as sample data while
// m_dataStart is 0. Two channels of 16 bits give a block of 4 bytes, and at 44100 Hz a byte rate
// of 176400.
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

// Repeats the read because a stream may hand over fewer bytes than asked for. Anything short of
// `count` throws, so callers can use the whole buffer.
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

// Walks the chunks after the 12-byte RIFF header until it meets the data chunk, skipping kinds it
// doesn't know. The size in the RIFF header isn't looked at; what the stream has available sets
// the limits.
void AudioReader::readWavHeader() {
    // Taken before the first read, so that the data offset is what has been consumed since: with
    // 1044 bytes in all and 1000 left after the data chunk's header, m_dataStart is 44.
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
            // Tag 1 is plain PCM. Other encodings are refused, since readWavData() hands the bytes
            // out undecoded.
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
            // What is left is the part past MAX_FMT_BYTES plus the pad byte: a size of 17 leaves
            // 1, a size of 200 leaves 72. If the stream doesn't hold that much, the header ends
            // here.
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
    // Reached when the chunks ran out, or one claimed too much, before a data chunk: the sound is
    // empty, though readHeader() still checks its layout.
    m_dataSize = 0;
}

// Feeds the stream to a temporary decoder until mpg123 reports the first frame's format, then
// keeps that layout. isFirstLayout() holds later frames against it.
void AudioReader::readMp3Header() {
    mpg123_handle_struct* decoder = newDecoder();
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    try {
        unsigned char chunk[MP3_CHUNK];
        for (;;) {
            const int n = readStreamChunk(chunk);
            // A stream that ends before the first frame's format is known would be asked for input forever.
            if (n < 1)
                throw io::IOException(
                    lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
            size_t done = 0;
            // With no output buffer the call only parses: MPG123_NEED_MORE asks for another chunk,
            // and MPG123_NEW_FORMAT says that the format is known.
            const int result = mpg123_decode(decoder, chunk, size_t(n), nullptr, 0, &done);
            if (result == MPG123_NEW_FORMAT)
                break;
            if (result != MPG123_NEED_MORE)
                throw io::IOException(
                    lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
        }
        if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK)
            throw io::IOException(
                lang::Format("Failed to read MP3 header while reading {0}", m_stream->toString()));
        m_mp3SamplesPerFrame = mpg123_spf(decoder);
    } catch (...) {
        deleteDecoder(decoder);
        throw;
    }
    // A decoder holds large tables and buffers, and many clips are read long after they are opened or
    // never: the first read opens a fresh one, which decodes from the start as this one would.
    deleteDecoder(decoder);
    // Parsing moved the stream without counting the bytes, so the position is marked unknown and
    // the first decoder read seeks.
    m_streamPosition = -1;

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
    // The decoded length isn't known before decoding. The negative value also keeps checkLayout()
    // from trimming it.
    m_dataSize = -1;
    m_dataStart = 0;
    m_mp3End = -1;
    m_mp3Encoding = encoding;
}

// Makes a handle in feed mode, where the reader supplies the bytes itself. The handle owns one use
// of the library and must go back through deleteDecoder(); on failure whatever was acquired is
// given back before the throw.
mpg123_handle_struct* AudioReader::newDecoder() {
    if (!acquireLibrary())
        throw io::IOException(
            lang::Format("Failed to initialize MPG123 while reading {0}", m_stream->toString()));
    int error = MPG123_OK;
    mpg123_handle_struct* handle = mpg123_new(nullptr, &error);
    if (!handle) {
        releaseLibrary();
        throw io::IOException(
            lang::Format("Failed to allocate MPG123 while reading {0}", m_stream->toString()));
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open_feed(handle) != MPG123_OK) {
        deleteDecoder(handle);
        throw io::IOException(
            lang::Format("Failed to open MPG123 feed while reading {0}", m_stream->toString()));
    }
    return handle;
}

void AudioReader::deleteDecoder(mpg123_handle_struct* handle) {
    if (handle) {
        mpg123_delete(handle);
        releaseLibrary();
    }
}

void AudioReader::releaseDecoders() {
    for (Mp3Decoder& decoder : m_mp3Decoders)
        deleteDecoder(decoder.handle);
    m_mp3Decoders.clear();
}

// Copies up to `length` bytes of PCM, starting at `byteOffset` in the decoded sound, and returns
// how many were written. Bad arguments, an offset past the end and a failed seek all give 0, so a
// caller can't tell them apart. A reader emptied by clear() throws.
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
    // Added in 64 bits, as the header length plus an offset near INT_MAX wouldn't fit an int.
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

// Reads the decoder's next chunk, seeking only when the stream stands elsewhere. If another
// decoder has read up to 6144 and this one stopped at 2048, the stream goes back to 2048 first.
int AudioReader::readStreamChunk(Mp3Decoder& decoder, unsigned char* buffer) {
    // The decoders share the stream: each goes on where it stopped reading.
    if (m_streamPosition != decoder.input) {
        // Marked unknown before the seek, so a failed seek can't leave a stale position that a
        // later read would rely on.
        m_streamPosition = -1;
        try {
            if (decoder.input > INT_MAX ||
                !m_stream->seek(int(decoder.input), io::InputStream::SEEKMODE_BEGIN))
                return 0;
        } catch (const io::IOException& error) {
            lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s",
                           error.what());
            return 0;
        }
        m_streamPosition = decoder.input;
    }
    const int n = readStreamChunk(buffer);
    if (n < 0) {
        lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d", n);
        m_streamPosition = -1;
        return 0;
    }
    decoder.input += n;
    m_streamPosition += n;
    return n;
}

int AudioReader::readMp3Data(void* dst, int byteOffset, int length) {
    const int frameBytes = m_channels * (m_bitsPerSample / 8);
    if (frameBytes <= 0 || (m_mp3End >= 0 && byteOffset >= m_mp3End))
        return 0;
    Mp3Decoder* decoder = mp3DecoderFor(byteOffset);
    if (!decoder || !skipMp3(*decoder, byteOffset))
        return 0;
    return decodeMp3(*decoder, static_cast<unsigned char*>(dst), length);
}

// With decoders at 1000 and 5000, offset 6000 takes the second, 3000 the first, and 500 takes
// neither and needs a restart from the beginning. The pointer is into m_mp3Decoders and holds only
// until that container changes.
AudioReader::Mp3Decoder* AudioReader::mp3DecoderFor(int64_t byteOffset) {
    ++m_mp3Reads;
    // The decoder nearest at or before the offset, which has the least to decode.
    Mp3Decoder* nearest = nullptr;
    for (Mp3Decoder& decoder : m_mp3Decoders) {
        if (decoder.next <= byteOffset && (!nearest || decoder.next > nearest->next))
            nearest = &decoder;
    }
    if (nearest) {
        nearest->lastUse = m_mp3Reads;
        return nearest;
    }
    // None stands before the offset: a decoder from the start. One that can deliver nothing more is used
    // first, then a new one while there are fewer than MP3_DECODERS, then the one left unused longest.
    Mp3Decoder* restart = nullptr;
    for (Mp3Decoder& decoder : m_mp3Decoders) {
        if (decoder.ended) {
            restart = &decoder;
            break;
        }
    }
    if (!restart && m_mp3Decoders.size() < size_t(MP3_DECODERS)) {
        m_mp3Decoders.emplace_back();
        restart = &m_mp3Decoders.back();
    }
    if (!restart) {
        restart = &*std::min_element(
            m_mp3Decoders.begin(), m_mp3Decoders.end(),
            [](const Mp3Decoder& a, const Mp3Decoder& b) { return a.lastUse < b.lastUse; });
    }
    restart->lastUse = m_mp3Reads;
    if (restartMp3(*restart))
        return restart;
    // Without its decoder it stands nowhere: the next read tries again.
    m_mp3Decoders.erase(m_mp3Decoders.begin() + (restart - m_mp3Decoders.data()));
    return nullptr;
}

// Puts the decoder back at the start of the sound with a fresh handle. The old handle is freed
// first, because the assignment below would lose the pointer.
bool AudioReader::restartMp3(Mp3Decoder& decoder) {
    deleteDecoder(decoder.handle);
    const uint64_t lastUse = decoder.lastUse;
    decoder = Mp3Decoder();
    decoder.lastUse = lastUse;
    try {
        decoder.handle = newDecoder();
    } catch (const io::IOException& error) {
        lang::log::log("Audio", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", error.what());
        return false;
    }
    return true;
}

// Decodes and discards up to the offset, keeping what remains of the last frame. From 4000 to
// 10000 with 608 bytes left and frames of 4608: 608 and 4608 go whole, then 784 of the next, which
// leaves 3824 for decodeMp3().
bool AudioReader::skipMp3(Mp3Decoder& decoder, int64_t byteOffset) {
    while (decoder.next < byteOffset) {
        if (decoder.frameLeft == 0 && !nextMp3Frame(decoder))
            return false;
        const size_t count = size_t(std::min<int64_t>(int64_t(decoder.frameLeft), byteOffset - decoder.next));
        decoder.frame += count;
        decoder.frameLeft -= count;
        decoder.next += int64_t(count);
    }
    return true;
}

// Copies across frame borders until `length` is met or no further frame comes. An unfinished frame
// stays in the decoder, so the next read can go on inside it.
int AudioReader::decodeMp3(Mp3Decoder& decoder, unsigned char* dst, int length) {
    int written = 0;
    while (written < length) {
        if (decoder.frameLeft == 0 && !nextMp3Frame(decoder))
            break;
        const size_t count = std::min(decoder.frameLeft, size_t(length - written));
        std::memcpy(dst + written, decoder.frame, count);
        decoder.frame += count;
        decoder.frameLeft -= count;
        decoder.next += int64_t(count);
        written += int(count);
    }
    return written;
}

// Gets the next frame with audio, feeding stream chunks as mpg123 asks for them. Call it only when
// frameLeft is 0, as the frame pointer is replaced. `frame` points into the decoder's own buffer
// and is valid until the next decode on that handle. Once set, `ended` lasts until restartMp3().
bool AudioReader::nextMp3Frame(Mp3Decoder& decoder) {
    if (decoder.ended || !decoder.handle || (m_mp3End >= 0 && decoder.next >= m_mp3End)) {
        decoder.ended = true;
        return false;
    }
    unsigned char chunk[MP3_CHUNK];
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(decoder.handle, &number, &audio, &bytes);
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            if (!isFirstLayout(decoder.handle, result == MPG123_NEW_FORMAT)) {
                // The rest is in another layout: the sound ends here, every time it is read.
                m_mp3End = decoder.next;
                decoder.ended = true;
                return false;
            }
            // MPG123_NEW_FORMAT announces a layout without bringing audio, so the loop asks again
            // for the frame itself.
            if (result == MPG123_OK && audio && bytes > 0) {
                decoder.frame = audio;
                decoder.frameLeft = bytes;
                return true;
            }
            continue;
        }
        if (result != MPG123_NEED_MORE) {
            decoder.ended = true;
            return false;
        }
        const int n = readStreamChunk(decoder, chunk);
        if (n < 1 || mpg123_feed(decoder.handle, chunk, size_t(n)) != MPG123_OK) {
            decoder.ended = true;
            return false;
        }
    }
}

// Tells whether the sound still has the layout found by readMp3Header(); otherwise its bytes would
// be played under the wrong rate, channels or sample size. The samples per frame are compared even
// without a reported change, and a format that can't be read counts as different.
bool AudioReader::isFirstLayout(mpg123_handle_struct* handle, bool formatChanged) const {
    if (formatChanged) {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK)
            return false;
        if (rate != long(m_sampleRate) || channels != m_channels || encoding != m_mp3Encoding)
            return false;
    }
    return mpg123_spf(handle) == m_mp3SamplesPerFrame;
}

} // namespace audio
