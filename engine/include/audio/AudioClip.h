#pragma once

#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioReader.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

/// A playable sound: the mixer reads its PCM at the position of each play instance's cursor.
///
/// A streamed clip decodes from its stream each time it is read; a raw clip holds decoded PCM in memory.
///
/// ```
/// lang::Ptr<audio::AudioClip> music = new audio::AudioClip(new io::BundleInputStream("music.mp3"),
///                                                          io::FILEFORMAT_MP3);
/// lang::Ptr<audio::AudioClip> beep = new audio::AudioClip(pcm.data(), int(pcm.size()), {1, 16, 22050});
/// output->playClip(music, 0.7f, true, 0);
/// ```
///
/// Clips are made on the main thread and read by the audio feeder thread; one reader serves every instance
/// of the clip, each read first moving to that instance's position.
class AudioClip : public lang::Object {
public:
    /// A streamed clip: keeps `stream` and reads its header as `format` (see audio::AudioReader).
    /// @throws the reader's header failures.
    AudioClip(const lang::Ptr<io::InputStream>& stream, io::FileFormat format);

    /// A raw clip: a copy of `byteCount` bytes of PCM at `data` in the layout `configuration`.
    AudioClip(const void* data, int byteCount, const AudioConfiguration& configuration);

    ~AudioClip() override;

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// Copies up to `length` bytes of PCM from the cursor's position to `dst` and moves the cursor past them.
    /// @return the bytes copied, 0 at the end.
    virtual int getData(void* dst, int length, AudioClipCursor& cursor);

    virtual int audioFormat() const;
    virtual int channels() const;
    virtual unsigned int sampleRate() const;
    virtual int byteRate() const;
    virtual int blockAlign() const;
    virtual int bitsPerSample() const;
    /// Bytes of PCM; -1 when unknown (a streamed MP3).
    virtual int dataSize() const;

private:
    lang::Ptr<io::InputStream> m_stream;
    lang::Ptr<AudioReader> m_reader;
};

} // namespace audio
