// Reads arbitrary bytes as a sound file of the format ZELMAR_FUZZ_AUDIO_FORMAT (WAV or MP3), then plays it.
// The first byte picks the read size and the layout of the output that mixes the sound; the rest is the
// file. A bad file must fail with lang::Exception (io::IOException included); any other exception escapes
// and counts as a crash. A file that reads must report a layout the mixer plays and deliver whole sample
// frames, all of its stated size, and the same bytes when it is read again from the start in another read
// size, or from offsets across it after those readings; then a looping instance of it is mixed for a few
// buffers.

#include <algorithm>
#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <audio/AudioReader.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

/// Everything readData() delivers from offset 0, in steps of `step` bytes.
Bytes readAll(audio::AudioReader& reader, int step) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(step));
    for (int got; (got = reader.readData(buffer.data(), int(out.size()), step)) > 0;) {
        if (got > step)
            std::abort();
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

/// The output layouts an audio::AudioOutput accepts, as far as the mixer sees them.
const audio::AudioConfiguration OUTPUTS[] = {
    {1, 16, 8000}, {2, 16, 44100}, {1, 8, 22050}, {2, 8, 96000}, {2, 16, 11025}, {1, 16, 48000},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int step = 1 + data[0] * 61;
    const audio::AudioConfiguration& output = OUTPUTS[data[0] % (sizeof OUTPUTS / sizeof OUTPUTS[0])];
    const io::FileFormat format = ZELMAR_FUZZ_AUDIO_FORMAT;
    ++data;
    --size;

    lang::Ptr<audio::AudioReader> reader;
    try {
        reader = new audio::AudioReader(new io::ByteArrayInputStream(data, int(size)), format);
    } catch (const lang::Exception&) {
        return 0;
    }
    const audio::AudioConfiguration layout{reader->channels(), reader->bitsPerSample(), reader->sampleRate()};
    if (!layout.isMixable())
        std::abort();

    const Bytes first = readAll(*reader, step);
    if (first.size() % size_t(layout.frameBytes()) != 0)
        std::abort();
    if (reader->dataSize() >= 0 && first.size() != size_t(reader->dataSize()))
        std::abort();
    if (readAll(*reader, 4096) != first)
        std::abort();
    // A read at an offset gives the bytes there, whatever was read before.
    for (size_t part = 1; part < 8 && !first.empty(); part += 2) {
        const size_t offset = first.size() * part / 8 + part;
        Bytes buffer(997);
        const int got = reader->readData(buffer.data(), int(offset), int(buffer.size()));
        const size_t expected = offset < first.size() ? std::min(buffer.size(), first.size() - offset) : 0;
        if (got < 0 || size_t(got) != expected ||
            !std::equal(buffer.begin(), buffer.begin() + got,
                        first.begin() + long(std::min(offset, first.size()))))
            std::abort();
    }

    lang::Ptr<audio::AudioClip> clip;
    try {
        clip = new audio::AudioClip(new io::ByteArrayInputStream(data, int(size)), format);
    } catch (const lang::Exception&) {
        std::abort(); // the same bytes read a moment ago
    }
    audio::AudioMixer mixer;
    mixer.start();
    mixer.playClip(clip, 0.8f, true, 0);
    mixer.playClip(clip, 0.5f, false, 1);
    std::vector<int16_t> buffer(2048);
    for (int i = 0; i < 4; ++i) {
        if (output.bitsPerSample == 16)
            mixer.mixUnlimited16(output, buffer.data(), int(buffer.size() * 2));
        else
            mixer.mixUnlimited8(output, buffer.data(), int(buffer.size() * 2));
    }
    return 0;
}
