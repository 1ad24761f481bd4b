/*
 * Generates short sound clips from sine waves and filtered noise, choosing a recipe by kind and
 * its details by a random generator seeded with the clip's name. Each generator draws its
 * parameters, computes one value per frame and turns it into a 16-bit sample. The generator object
 * is local to each call, so clips share no mutable state and can be made in any order. Within a
 * clip the sequence of draws matters: adding, dropping or reordering one changes what follows it.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace bundlegen {
namespace {

constexpr int RATE = 44100;
constexpr double TAU = 6.283185307179586;

/// A small deterministic generator (64-bit linear congruential, upper bits out).
class Random {
public:
    explicit Random(const std::string& seedText) {
        std::uint64_t hash = 1469598103934665603ULL;
        for (const char c : seedText) {
            // The cast makes bytes above 127 count the same whether char is signed or not.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        m_state = hash;
    }
    /// A number in [0, 1).
    double next() {
        // Relies on unsigned 64-bit wraparound.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 53 bits and the divisor is 2 to the power 53, so the result is exact in
        // a double and stays below 1.
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }
    double between(double low, double high) { return low + (high - low) * next(); }
    // Truncation gives 0 to count - 1; the minimum guards the upper end against rounding in the
    // product.
    int pick(int count) { return std::min(count - 1, static_cast<int>(next() * count)); }

private:
    std::uint64_t m_state;
};

std::int16_t toSample(double value) {
    // Clamping comes before the conversion, so loud mixes flatten instead of wrapping round. The
    // range is symmetric, -32767 to 32767.
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// Linear fades at both ends, multiplied together. With length 0.18, attack 0.02 and release 0.05,
// the level is 0.5 at t 0.01 and again at 0.155, and 0 at both ends.
double attackRelease(double t, double length, double attack, double release) {
    const double in = std::min(1.0, t / attack);
    const double out = std::min(1.0, std::max(0.0, (length - t) / release));
    return in * out;
}

/// A frequency rounded so that a whole number of its periods fills `seconds`.
double loopFrequency(double frequency, double seconds) {
    // 130.81 Hz over 4 seconds is 523.24 periods, rounded to 523 and so to 130.75 Hz. The floor of
    // one period keeps low inputs from becoming 0 Hz.
    return std::max(1.0, std::round(frequency * seconds)) / seconds;
}

Pcm ambient(Random& random) {
    const double seconds = 4.0;
    const int frames = static_cast<int>(seconds * RATE);
    const double roots[] = {130.81, 146.83, 164.81, 174.61, 196.0, 220.0};
    // The argument must match the number of roots listed above.
    const double root = roots[random.pick(6)];
    const double ratios[] = {1.0, 1.25, 1.5, 2.0};
    Pcm pcm;
    pcm.channels = 2;
    pcm.samples.resize(static_cast<std::size_t>(frames) * 2);
    std::vector<double> partials;
    for (const double ratio : ratios) {
        partials.push_back(loopFrequency(root * ratio, seconds));
    }
    // One period fills the clip exactly, so the level joins up at the loop point like the partials
    // do.
    const double swell = 1.0 / seconds; // one slow swell per loop
    const double pan = random.between(0.2, 0.8);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double left = 0;
        double right = 0;
        for (std::size_t k = 0; k < partials.size(); ++k) {
            const double tone = std::sin(TAU * partials[k] * t);
            // Even and odd partials lean to opposite sides. The weights on each side add up to 2
            // whatever the pan, so the peak stays within 2 * 0.12 = 0.24.
            const double side = (k % 2 == 0) ? pan : 1.0 - pan;
            left += tone * side;
            right += tone * (1.0 - side);
        }
        const double level = 0.12 * (0.75 + 0.25 * std::sin(TAU * swell * t));
        // Frames are interleaved, left then right.
        pcm.samples[static_cast<std::size_t>(i) * 2] = toSample(left * level);
        pcm.samples[static_cast<std::size_t>(i) * 2 + 1] = toSample(right * level);
    }
    return pcm;
}

Pcm tone(Random& random, double seconds, double lowHz, double highHz, int notes, double decay) {
    const int frames = static_cast<int>(seconds * RATE);
    Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(frames));
    const double noteLength = seconds / notes;
    std::vector<double> pitches;
    for (int n = 0; n < notes; ++n) {
        pitches.push_back(random.between(lowHz, highHz));
    }
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const int note = std::min(notes - 1, static_cast<int>(t / noteLength));
        const double local = t - note * noteLength;
        // The phase is accumulated and carried across notes, so a change of pitch bends the wave
        // without a jump.
        phase += TAU * pitches[static_cast<std::size_t>(note)] / RATE;
        // The fades bring each note to silence at its edges; decay is per second. A button at 25
        // has dropped to about 0.02 after 0.15 seconds, a jingle note at 3 only to about 0.55
        // after its 0.2.
        const double envelope = attackRelease(local, noteLength, 0.005, 0.01) * std::exp(-local * decay);
        const double value = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        pcm.samples[static_cast<std::size_t>(i)] = toSample(0.45 * envelope * value);
    }
    return pcm;
}

Pcm voice(Random& random) {
    // Three to five syllables of 0.18 seconds, so 0.54 to 0.9 seconds in all.
    const int syllables = 3 + random.pick(3);
    const double seconds = 0.18 * syllables;
    const int frames = static_cast<int>(seconds * RATE);
    Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(frames));
    const double base = random.between(160.0, 320.0);
    std::vector<double> pitches;
    for (int s = 0; s < syllables; ++s) {
        pitches.push_back(base * random.between(0.8, 1.5));
    }
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const int s = std::min(syllables - 1, static_cast<int>(t / 0.18));
        const double local = t - s * 0.18;
        // The pitch climbs by about 5 percent within a syllable, 0.3 * 0.18.
        const double glide = pitches[static_cast<std::size_t>(s)] * (1.0 + 0.3 * local);
        phase += TAU * glide / RATE;
        // A buzzy source shaped by a wobbling "vowel".
        const double vowel = 0.5 + 0.5 * std::sin(TAU * 5.0 * t + s);
        const double value = std::sin(phase) + vowel * 0.5 * std::sin(3 * phase) + 0.25 * std::sin(5 * phase);
        pcm.samples[static_cast<std::size_t>(i)] =
            toSample(0.35 * attackRelease(local, 0.18, 0.02, 0.05) * value);
    }
    return pcm;
}

Pcm sweep(Random& random, double seconds, double fromHz, double toHz, double noise) {
    const int frames = static_cast<int>(seconds * RATE);
    Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(frames));
    double phase = 0;
    double filtered = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Moves by equal ratios in equal times: from 400 to 1600 Hz the midpoint is 800. Both ends
        // must be above zero.
        const double f = fromHz * std::pow(toHz / fromHz, t / seconds);
        // Summing the steps keeps the heard pitch equal to f; multiplying a changing f by t would
        // not.
        phase += TAU * f / RATE;
        // A one-pole low-pass: each frame moves a fifth of the way towards a new random value. The
        // factor 2.5 below makes up for the level this takes away.
        filtered += 0.2 * (random.between(-1.0, 1.0) - filtered);
        const double value = (1.0 - noise) * std::sin(phase) + noise * filtered * 2.5;
        pcm.samples[static_cast<std::size_t>(i)] =
            toSample(0.4 * attackRelease(t, seconds, 0.02, 0.2) * value);
    }
    return pcm;
}

Pcm drift(Random& random) {
    const double seconds = random.between(0.5, 0.9);
    const int frames = static_cast<int>(seconds * RATE);
    Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(frames));
    // A small value gives dull, quieter noise, a large one lets more of the hiss through.
    const double smoothing = random.between(0.05, 0.4);
    const double squeal = random.between(700.0, 1600.0);
    double filtered = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        filtered += smoothing * (random.between(-1.0, 1.0) - filtered);
        const double value = filtered * 1.8 + 0.25 * std::sin(TAU * squeal * t);
        pcm.samples[static_cast<std::size_t>(i)] =
            toSample(0.45 * attackRelease(t, seconds, 0.03, 0.25) * value);
    }
    return pcm;
}

Pcm rolling(Random& random) {
    const double seconds = 2.0;
    const int frames = static_cast<int>(seconds * RATE);
    Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(frames));
    // With 2 seconds, frequencies land on multiples of 0.5 Hz, so the hum, its two overtones and
    // the rattle all complete whole periods. No fade is applied, as it would be heard as a gap
    // when the clip repeats.
    const double hum = loopFrequency(random.between(45.0, 90.0), seconds);
    const double rattle = loopFrequency(random.between(6.0, 14.0), seconds);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double value = std::sin(TAU * hum * t) + 0.5 * std::sin(TAU * 2 * hum * t) +
                             0.3 * std::sin(TAU * 3 * hum * t) * (0.5 + 0.5 * std::sin(TAU * rattle * t));
        pcm.samples[static_cast<std::size_t>(i)] = toSample(0.3 * value);
    }
    return pcm;
}

Pcm ticker(Random& random) {
    const double seconds = 1.0;
    const int frames = static_cast<int>(seconds * RATE);
    const int ticks = 10;
    const int tickFrames = frames / ticks;
    Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(frames));
    const double pitch = random.between(1500.0, 2500.0);
    for (int i = 0; i < frames; ++i) {
        // Time restarts every 4410 frames, a tenth of a second, so all ticks are identical and
        // each starts at zero.
        const double local = static_cast<double>(i % tickFrames) / RATE;
        const double value = std::sin(TAU * pitch * local) * std::exp(-local * 60.0);
        // A ramp of one millisecond softens the onset. The decay reaches about 0.0025 by the end
        // of a tick, so the restart makes no audible step.
        pcm.samples[static_cast<std::size_t>(i)] = toSample(0.4 * value * std::min(1.0, local / 0.001));
    }
    return pcm;
}

} // namespace

Pcm synthesise(const ClipRecipe& recipe) {
    // Only the name seeds the generator, so renaming a clip changes its sound.
    Random random(recipe.name);
    switch (recipe.kind) {
    case SoundKind::Ambient:
        return ambient(random);
    case SoundKind::Button:
        return tone(random, 0.15, 600.0, 1200.0, 1, 25.0);
    case SoundKind::Voice:
        return voice(random);
    case SoundKind::Ability: {
        // Drawn in separate statements because the language does not fix the order in which
        // arguments are evaluated; drawing inside the call could swap the two values.
        const double from = random.between(200.0, 400.0);
        const double to = random.between(900.0, 1800.0);
        return sweep(random, 0.9, from, to, 0.3);
    }
    case SoundKind::Drift:
        return drift(random);
    case SoundKind::Rolling:
        return rolling(random);
    case SoundKind::Jingle:
        return tone(random, 1.2, 400.0, 1000.0, 6, 3.0);
    case SoundKind::Whoosh: {
        const double from = random.between(300.0, 800.0);
        // The range reaches below and above that of the start, so a whoosh may fall or rise.
        const double to = random.between(100.0, 2000.0);
        return sweep(random, 0.4, from, to, 0.7);
    }
    case SoundKind::Ticker:
        return ticker(random);
    }
    // Reached only for a kind outside the cases above, and gives a default clip.
    return {};
}

} // namespace bundlegen
