#pragma once

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <cstdint>
#include <functional>
#include <game/SpriteProvider.h>
#include <io/PathName.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <vector>

namespace gr {
class Context;
}

namespace game {

class Sprite;

/// The application's registry of named resources: its sound clips with the one audio output they play
/// through, and sprites by name.
///
/// ```
/// lang::Ptr<game::Resources> resources = new game::Resources(context);
/// resources->createAudioOutput({2, 16, 44100});
/// resources->createAudio("sounds/click.wav", "click", true);
/// resources->startAudioOutput();
/// resources->playAudio("click", 0.7f, false, 0);
/// ```
///
/// Names are matched byte for byte. Main thread only; the registry takes no lock (the output's feeder
/// thread has locks of its own).
class Resources : public lang::Object, public SpriteProvider {
public:
    /// What a sprite name stands for.
    struct SpriteEntry {
        /// SPRITE for a plain sprite; getSprite() answers only those.
        int32_t kind = 0;
        int32_t reserved = 0;
        /// Not counted: its sheet keeps it alive.
        Sprite* sprite = nullptr;
    };

    /// The kind of a plain sprite entry.
    static constexpr int32_t SPRITE = 1;

    /// An empty registry for the render context `context` (not counted), with no audio output and the
    /// locale "en_EN".
    explicit Resources(gr::Context* context);
    ~Resources() override;

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    /// Replaces the audio output with a new, stopped one for `configuration`; the old output goes, and the
    /// sounds playing on it with it.
    /// @throws lang::Exception for a configuration no output supports (see audio::AudioOutput).
    lang::Ptr<audio::AudioOutput> createAudioOutput(const audio::AudioConfiguration& configuration);

    /// The audio output, or null before createAudioOutput().
    audio::AudioOutput* getAudioOutput() const { return m_output.get(); }

    /// Registers the sound file `fileName` of the bundle (relative to the audio folder) under `name`; the
    /// extension names the format (".wav", ".mp3"). With `stream` the clip decodes from the file as it
    /// plays; otherwise the whole sound is decoded now and held in memory. A clip registered under the same
    /// name before is stopped and replaced.
    /// @throws io::IOException when the file cannot be opened, and the reader's failures for a file it does
    ///         not decode; nothing is registered then.
    void createAudio(const std::string& fileName, const std::string& name, bool stream);

    /// The clip registered under `name`, or null.
    audio::AudioClip* getAudio(const std::string& name) const;

    /// Plays the clip registered under `name` on `track`.
    /// @return the instance id; -1 for an unknown name, while the output is stopped or when the track is
    ///         full.
    /// @throws lang::Exception "Trying to play audio clip but no audio output has been created".
    int playAudio(const std::string& name, float volume, bool loop, int track);

    /// Stops every instance of the clip registered under `name`; an unknown name does nothing.
    /// @throws lang::Exception "Trying to stop audio clip but no audio output has been created".
    void stopAudio(const std::string& name);

    /// Stops every instance playing on the output.
    /// @throws lang::Exception "Trying to stop all audio clips but no audio output has been created".
    void stopAllAudio();

    /// True while an instance of the clip registered under `name` is queued or playing; false for an
    /// unknown name and without an output.
    bool isAudioPlaying(const std::string& name) const;

    /// Starts the audio output. @return whether it runs (see audio::AudioOutput::startOutput).
    /// @throws lang::Exception "Trying to start audio output but no audio output has been created".
    bool startAudioOutput();

    /// Stops the audio output; does nothing without one.
    void stopAudioOutput();

    /// Sound file names are taken relative to this bundle folder; empty at construction.
    const io::PathName& audioFolder() const { return m_audioFolder; }
    void setAudioFolder(const std::string& folder) { m_audioFolder = io::PathName(folder); }

    /// Registers `entry` under the sprite name `name`, replacing an earlier entry.
    void setSprite(const std::string& name, const SpriteEntry& entry);

    /// The sprite registered under `name` when its entry is a plain sprite; null otherwise.
    Sprite* getSprite(const std::string& name) const override;

    gr::Context* context() const { return m_context; }
    const std::string& locale() const { return m_locale; }

    /// The PCM of a sound decoded whole by `read` (dst, byte offset, length; returns the bytes delivered).
    ///
    /// A known `dataSize` (0 or more) is read in one step. An unknown size (negative) is read in steps of
    /// 4096 bytes until a step delivers less, the buffer growing to the larger of its size + 4096 and twice
    /// its size whenever the next step would not fit.
    static std::vector<unsigned char> decodeWhole(int dataSize,
                                                  const std::function<int(void*, int, int)>& read);

private:
    gr::Context* m_context;
    lang::Ptr<audio::AudioOutput> m_output;
    io::PathName m_audioFolder;
    std::string m_locale = "en_EN";
    std::map<std::string, lang::Ptr<audio::AudioClip>> m_audioClips;
    std::map<std::string, SpriteEntry> m_sprites;
};

} // namespace game
