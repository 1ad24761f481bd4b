#pragma once

#include <audio/AudioConfiguration.h>
#include <cstddef>
#include <cstdint>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

struct mpg123_handle_struct;

namespace audio {

/// Turns a stream into PCM bytes: a RIFF/WAVE file of uncompressed PCM, an MP3 file (decoded with mpg123 as
/// its bytes are fed) or raw PCM in a layout the caller states.
///
/// The header is read by the constructor; readData() then delivers the decoded sound from any byte offset,
/// so one reader can serve several play positions in turn. An MP3 reader holds no decoder between its
/// header and its first read (a decoder's tables and buffers are large, and a clip may never be played).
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
    ///         A stream that fails or ends early gives a short count; an MP3 cut short ends there. Reading an
    ///         MP3 again from offset 0 gives the same bytes as the first time.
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
    /// Where the MP3 decoder stands in the decoded sound, in bytes from its start.
    struct Mp3Position {
        /// The offset of the next byte the decoder delivers.
        int64_t next = 0;
        /// The sound is decoded, without a change of layout, up to this offset: seeks below it are safe.
        int64_t checked = 0;
        /// Where the frames change layout, the end of the sound; -1 while none was met.
        int64_t end = -1;
        /// Decoded bytes of the current frame not yet delivered (inside the decoder's buffer).
        const unsigned char* frame = nullptr;
        size_t frameLeft = 0;
        /// Samples per frame of the first frame.
        int samplesPerFrame = 0;
        int encoding = 0;
    };

    void clear();
    void readHeader(io::FileFormat format, const AudioConfiguration& configuration);
    void readRawHeader(const AudioConfiguration& configuration);
    void readWavHeader();
    void readMp3Header();
    void checkLayout();
    void openDecoder();
    void releaseDecoder();
    /// Opens a fresh decoder at the start of the stream, for the first read after the header.
    bool openMp3();
    void readFully(void* buffer, int count);
    int readWavData(void* dst, int byteOffset, int length);
    int readMp3Data(void* dst, int byteOffset, int length);
    bool seekMp3(int64_t byteOffset);
    bool restartMp3();
    bool feedSeekMp3(int64_t frame);
    int decodeMp3(unsigned char* dst, int length);
    bool nextMp3Frame();
    bool isFirstLayout(bool formatChanged);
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
    mpg123_handle_struct* m_decoder = nullptr;
    Mp3Position m_mp3;
};

} // namespace audio
