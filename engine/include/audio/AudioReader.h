#pragma once

#include <audio/AudioConfiguration.h>
#include <cstddef>
#include <cstdint>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <vector>

struct mpg123_handle_struct;

namespace audio {

/// Turns a stream into PCM bytes: a RIFF/WAVE file of uncompressed PCM, an MP3 file (decoded with mpg123 as
/// its bytes are fed) or raw PCM in a layout the caller states.
///
/// The header is read by the constructor; readData() then delivers the decoded sound from any byte offset,
/// so one reader can serve several play positions in turn. What a read delivers depends only on its offset
/// and length, never on the reads before it or their sizes.
///
/// An MP3 is decoded straight on from the start of its stream, as a decoder can give the same bytes at an
/// offset only that way (one that starts a few frames before it may differ in the last bit of a sample).
/// The reader keeps one decoder per play position it serves, up to MP3_DECODERS: a read continues the
/// decoder that stands nearest at or before its offset, decoding up to the offset, or, when none stands
/// there, a fresh decoder from the start. It holds no decoder between its header and its first read (a
/// decoder's tables and buffers are large, and a clip may never be played).
///
/// ```
/// lang::Ptr<io::InputStream> file = new io::BundleInputStream("sounds/click.wav");
/// audio::AudioReader reader(file, io::FILEFORMAT_WAV);
/// std::vector<char> pcm(reader.dataSize());
/// reader.readData(pcm.data(), 0, reader.dataSize());
/// ```
///
/// A reader is used by one thread at a time. Header failures throw io::IOException for stream, header and
/// decoder-library failures and lang::Exception for content the reader does not support; the messages name
/// the stream (its toString()).
class AudioReader : public lang::Object {
public:
    /// The most MP3 decoders one reader keeps: the play positions of one clip it can serve at once without
    /// decoding from the start again. A decoder that has reached the end is used first for a new position.
    static constexpr int MP3_DECODERS = 4;

    /// Reads the header of `stream` as `format`: FILEFORMAT_WAV or FILEFORMAT_MP3. Raw PCM has no header to
    /// tell its layout, so it is read only through the constructor that is given one.
    /// @throws io::IOException "Unsupported audio format <stream>" for FILEFORMAT_UNKNOWN (a file name whose
    ///         extension names no format), "Unsupported audio file format while reading <stream>" for any
    ///         other format, and the header failures listed with the formats below.
    /// @throws lang::Exception "Unsupported audio layout of <c> channels, <b> bits per sample and <r> Hz in
    ///         <stream>" for a sound the mixer cannot play (see AudioConfiguration::isMixable()).
    ///
    /// WAV: chunks other than "fmt " and "data" are skipped (with their pad byte when their size is odd);
    /// the PCM is the "data" chunk, cut to the bytes the stream holds and to whole sample frames. Failures:
    /// lang::Exception "Only RIFF/WAVE sounds are currently supported", "WAV was not PCM! RIFF AudioEncoding
    /// TwoCC value: 0x<tag>", "Missing fmt chunk before data chunk in wav file"; io::IOException "Failed to
    /// read <n> bytes from <stream>" for a cut header and "Invalid fmt chunk of <n> bytes in <stream>" for a
    /// "fmt " chunk shorter than 16 bytes. A stream that ends before a "data" chunk gives a sound of 0 bytes.
    ///
    /// MP3: dataSize() is -1 (unknown); 16 bits for ordinary files. The sound ends where the frames change
    /// layout (sample rate, channels, encoding or samples per frame), so that it plays in the layout its
    /// header reports. Failures (io::IOException): "Failed to initialize MPG123 while reading <stream>",
    /// "Failed to allocate MPG123 ...", "Failed to open MPG123 feed ...", "Failed to read MP3 header ..."
    /// (also when the stream ends first) and "Invalid bits per sample ...".
    AudioReader(const lang::Ptr<io::InputStream>& stream, io::FileFormat format);

    /// Raw PCM in the layout `configuration`: the whole stream is the sound, cut to whole sample frames.
    /// @throws lang::Exception "Unsupported audio layout ..." for a layout the mixer cannot play.
    AudioReader(const lang::Ptr<io::InputStream>& stream, const AudioConfiguration& configuration);

    /// Releases the MP3 decoder, if any.
    ~AudioReader() override;

    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    /// Reads a new stream: every header field is cleared, then the header is read as by the constructor,
    /// except that FILEFORMAT_UNKNOWN reads raw PCM in the layout `configuration`.
    /// @throws as the constructor; the reader then holds no sound (dataSize() 0).
    void reset(const lang::Ptr<io::InputStream>& stream, io::FileFormat format,
               const AudioConfiguration& configuration);

    /// Copies up to `length` bytes of the decoded sound, starting `byteOffset` bytes into it, to `dst`.
    /// @return the bytes copied; 0 at or past the end and for a negative offset or length, never less.
    ///         A stream that fails or ends early gives a short count; an MP3 cut short ends there. The bytes
    ///         at an offset are the same whatever was read before and in whatever sizes.
    int readData(void* dst, int byteOffset, int length);

    /// The WAV format tag: 1 (PCM) for WAV and raw PCM, 0 for MP3.
    int audioFormat() const { return m_audioFormat; }
    int channels() const { return m_channels; }
    unsigned int sampleRate() const { return m_sampleRate; }
    /// Bytes per second; 0 for MP3.
    int byteRate() const { return m_byteRate; }
    /// Bytes per sample frame; 0 for MP3.
    int blockAlign() const { return m_blockAlign; }
    /// 8, 16 or 32.
    int bitsPerSample() const { return m_bitsPerSample; }
    /// Bytes of PCM; -1 when unknown (MP3).
    int dataSize() const { return m_dataSize; }
    /// FILEFORMAT_WAV (also for raw PCM) or FILEFORMAT_MP3.
    io::FileFormat fileFormat() const { return m_fileFormat; }

private:
    /// One MP3 decoder and where it stands in the decoded sound.
    struct Mp3Decoder {
        mpg123_handle_struct* handle = nullptr;
        /// The offset of the next byte it delivers.
        int64_t next = 0;
        /// The bytes of the stream fed to it so far: where its next read of the stream starts.
        int64_t input = 0;
        /// Decoded bytes of the current frame not yet delivered (inside the decoder's buffer).
        const unsigned char* frame = nullptr;
        size_t frameLeft = 0;
        /// It can deliver nothing more: its stream ended or failed, or the frames changed layout.
        bool ended = false;
        /// When it was last used, in the reader's count of MP3 reads.
        uint64_t lastUse = 0;
    };

    void clear();
    void readHeader(io::FileFormat format, const AudioConfiguration& configuration);
    void readRawHeader(const AudioConfiguration& configuration);
    void readWavHeader();
    void readMp3Header();
    void checkLayout();
    /// A new decoder in feed mode, holding one use of the library. @throws io::IOException
    mpg123_handle_struct* newDecoder();
    static void deleteDecoder(mpg123_handle_struct* handle);
    void releaseDecoders();
    void readFully(void* buffer, int count);
    int readWavData(void* dst, int byteOffset, int length);
    int readMp3Data(void* dst, int byteOffset, int length);
    /// The decoder to read `byteOffset` with, standing at or before it; null when none could be made.
    Mp3Decoder* mp3DecoderFor(int64_t byteOffset);
    /// Makes `decoder` a fresh one at the start of the sound. @return false (after an ERROR) on failure.
    bool restartMp3(Mp3Decoder& decoder);
    /// Decodes with `decoder` up to `byteOffset`, throwing the bytes away. @return false when it ends first.
    bool skipMp3(Mp3Decoder& decoder, int64_t byteOffset);
    int decodeMp3(Mp3Decoder& decoder, unsigned char* dst, int length);
    bool nextMp3Frame(Mp3Decoder& decoder);
    bool isFirstLayout(mpg123_handle_struct* handle, bool formatChanged) const;
    /// Reads the next bytes of the stream for `decoder`. @return the count, 0 at the end or on failure.
    int readStreamChunk(Mp3Decoder& decoder, unsigned char* buffer);
    int readStreamChunk(unsigned char* buffer);

    lang::Ptr<io::InputStream> m_stream;
    io::FileFormat m_fileFormat = io::FILEFORMAT_UNKNOWN;
    int m_audioFormat = 0;
    int m_channels = 0;
    unsigned int m_sampleRate = 0;
    int m_byteRate = 0;
    int m_blockAlign = 0;
    int m_bitsPerSample = 0;
    int m_dataSize = 0;
    int m_dataStart = 0;
    /// The MP3 decoders, made as reads need them.
    std::vector<Mp3Decoder> m_mp3Decoders;
    /// Where the frames change layout, the end of the sound; -1 while none was met.
    int64_t m_mp3End = -1;
    /// Samples per frame and encoding of the first frame.
    int m_mp3SamplesPerFrame = 0;
    int m_mp3Encoding = 0;
    /// MP3 reads so far, for the decoders' lastUse.
    uint64_t m_mp3Reads = 0;
    /// The stream's position as the MP3 decoders left it; -1 when unknown.
    int64_t m_streamPosition = -1;
};

} // namespace audio
