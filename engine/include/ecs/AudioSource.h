#pragma once

#include <audio/AudioClip.h>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/Ptr.h>
#include <string>

namespace ecs {

/// Names a sound of the scene: it holds the audio clip of "audioClipName" from the nearest
/// ecs::ResourceScope at or above its entity (only that scope is asked: a name it does not hold gives no
/// clip), and joins ecs::AudioSystem, which keeps its sources. It plays nothing itself.
///
/// Properties: "audioClipName" (std::string, default empty), looked up when the source attaches and at every
/// change while it is attached; "volume" (float, 1), "loop" (bool, false) and "track" (int, 0), stored for
/// whoever plays the clip. Created by name as "ecs::AudioSource".
class AudioSource : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::AudioSource"};

    AudioSource();
    ~AudioSource() override;

    lang::Identifier type() const override { return TYPE; }

    /// The clip found for the name, or null.
    audio::AudioClip* clip() const { return m_clip.get(); }

    const std::string& audioClipName() const { return m_audioClipName.get(); }
    void setAudioClipName(const std::string& name) { m_audioClipName.set(name); }
    float volume() const { return m_volume.get(); }
    void setVolume(float volume) { m_volume.set(volume); }
    bool loop() const { return m_loop.get(); }
    void setLoop(bool loop) { m_loop.set(loop); }
    int track() const { return m_track.get(); }
    void setTrack(int track) { m_track.set(track); }

private:
    void audioClipNameSet(lang::Property<std::string>& property, const std::string& previous);

    lang::Property<std::string> m_audioClipName;
    lang::Property<float> m_volume{1.0f};
    lang::Property<bool> m_loop{false};
    lang::Property<int> m_track{0};
    lang::Ptr<audio::AudioClip> m_clip;
};

} // namespace ecs
