/*
 * A component that registers itself with the audio system and has no state to save or load.
 */
#include <ecs/AudioListener.h>
#include <ecs/AudioSystem.h>

namespace ecs {

AudioListener::AudioListener() {
    registerToSystem(AudioSystem::TYPE);
}

AudioListener::~AudioListener() = default;

util::JSON AudioListener::serialize() const {
    return util::JSON();
}

void AudioListener::deserialize(const util::JSON&) {}

} // namespace ecs
