#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bundlegen {

/// The kind of sound a clip is made as.
enum class SoundKind {
    Ambient, ///< a looping chord progression, stereo
    Button,  ///< a short click tone
    Voice,   ///< a few quick syllable tones
    Ability, ///< a rising sweep over a hiss
    Drift,   ///< a filtered noise burst
    Rolling, ///< a looping engine hum
    Jingle,  ///< a rising arpeggio
    Whoosh,  ///< a noise sweep
    Ticker   ///< a looping tick pattern
};

/// One clip to make: its name, kind and whether it must loop without a seam.
struct ClipRecipe {
    std::string name;
    SoundKind kind;
    bool loop;
};

/// 16-bit PCM at 44100 Hz, interleaved when stereo.
struct Pcm {
    int channels = 1;
    std::vector<std::int16_t> samples;
};

/// Makes the samples of a clip. The result depends only on the recipe: the random parts come from a
/// generator seeded with a hash of the name. A looping clip holds a whole number of periods of every
/// partial and of its envelope, so its last sample runs on into its first.
Pcm synthesise(const ClipRecipe& recipe);

} // namespace bundlegen
