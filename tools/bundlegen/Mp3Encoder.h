#pragma once

#include "SoundSynth.h"

#include <string>
#include <vector>

namespace bundlegen {

/// Encodes PCM as MP3 with the lame program: 44100 Hz, constant bit rate, no ID3 tag, with the encoder's
/// information frame that lets decoders drop the encoder delay and padding (so loops stay exact). The
/// program is started without a shell; its output depends only on the samples.
class Mp3Encoder {
public:
    /// Uses the program `lame` (looked up in PATH) unless `program` names another.
    explicit Mp3Encoder(std::string program = "lame") : m_program(std::move(program)) {}

    /// Encodes `pcm` into the file `mp3Path`, going through a WAV file beside it.
    /// @throws std::runtime_error when the program cannot start or fails.
    void encode(const Pcm& pcm, const std::string& mp3Path) const;

    /// Encodes many clips on up to `threads` threads at once; the files do not depend on the order.
    /// @throws std::runtime_error for the first clip that failed, after all have finished.
    void encodeAll(const std::vector<std::pair<ClipRecipe, std::string>>& clips, int threads) const;

private:
    std::string m_program;
};

} // namespace bundlegen
