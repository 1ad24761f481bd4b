/*
 * Exposes a sound's settings as properties and turns the clip name into a clip whenever the name's
 * handler runs.
 */
#include <ecs/AudioSource.h>
#include <ecs/AudioSystem.h>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>

namespace ecs {

AudioSource::AudioSource() {
    registerProperty("audioClipName", m_audioClipName, std::string(),
                     lang::Property<std::string>::Handler(this, &AudioSource::audioClipNameSet));
    registerProperty("volume", m_volume);
    registerProperty("loop", m_loop);
    registerProperty("track", m_track);
    registerToSystem(AudioSystem::TYPE);
}

AudioSource::~AudioSource() = default;

void AudioSource::audioClipNameSet(lang::Property<std::string>& property, const std::string&) {
    // The clip comes from the nearest resource scope of the entity; without a scope it becomes
    // null, dropping the previous one.
    const ResourceScope* scope = ResourceScope::findNearest(getEntity());
    m_clip = scope ? scope->getAudioClip(property.get()) : nullptr;
}

} // namespace ecs
