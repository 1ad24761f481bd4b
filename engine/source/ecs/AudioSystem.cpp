#include <algorithm>
#include <ecs/AudioSystem.h>
#include <exception>
#include <lang/Log.h>
#include <optional>

namespace ecs {
namespace {

const TypeIdentifier LISTENER_TYPE{"ecs::AudioListener"};
const TypeIdentifier SOURCE_TYPE{"ecs::AudioSource"};

std::optional<lang::event::Event<void(bool)>>& activationEvent() {
    static std::optional<lang::event::Event<void(bool)>> event;
    return event;
}

void logBuildFailure(const char* function, int line, const char* reason) {
    lang::log::log("AudioSystem", __FILE__, function, line, lang::log::PRIORITY_ERROR,
                   "Failed to create the audio output: %s", reason);
}

} // namespace

void AudioSystem::setActivationEvent(const lang::event::Event<void(bool)>& event) {
    activationEvent() = event;
}

AudioSystem::AudioSystem() {
    if (const auto& event = activationEvent()) {
        m_links.push_back(lang::event::listen(*event, [this](bool active) { activateAudio(active); }));
    }
}

AudioSystem::~AudioSystem() {
    m_links.clear();
    m_sources.clear();
    m_listener = nullptr;
    m_output = nullptr;
}

util::JSON AudioSystem::serialize() const {
    util::JSON json;
    json["channels"] = m_configuration.channels;
    json["bitsPerSample"] = m_configuration.bitsPerSample;
    json["samplesPerSecond"] = static_cast<int>(m_configuration.sampleRate);
    return json;
}

void AudioSystem::deserialize(const util::JSON& data) {
    if (data.hasNumber("channels")) {
        m_configuration.channels = data.getInt("channels");
    }
    if (data.hasNumber("bitsPerSample")) {
        m_configuration.bitsPerSample = data.getInt("bitsPerSample");
    }
    if (data.hasNumber("samplesPerSecond")) {
        // A negative rate wraps to one no output accepts, so building the output fails as it should.
        m_configuration.sampleRate = static_cast<unsigned int>(data.getInt("samplesPerSecond"));
    }
}

void AudioSystem::onAttach() {
    try {
        buildOutput();
    } catch (const std::exception& e) {
        logBuildFailure(__func__, __LINE__, e.what());
    }
}

void AudioSystem::add(Component* component) {
    const lang::Identifier type = component->type();
    if (type == LISTENER_TYPE) {
        System::add(component);
        m_listener = component;
    } else if (type == SOURCE_TYPE) {
        System::add(component);
        m_sources.emplace_back(component);
    }
}

void AudioSystem::remove(Component* component) {
    const lang::Ptr<Component> held(component);
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), component), m_sources.end());
    if (m_listener == component) {
        m_listener = nullptr;
    }
    System::remove(component);
}

void AudioSystem::activateAudio(bool active) {
    if (!active) {
        if (m_output && m_output->isOutputStarted()) {
            m_output->stopOutput();
        }
        return;
    }
    if (!m_output) {
        try {
            buildOutput();
        } catch (const std::exception& e) {
            logBuildFailure(__func__, __LINE__, e.what());
            return;
        }
    }
    if (!m_output->isOutputStarted()) {
        m_output->startOutput();
    }
}

audio::AudioOutput* AudioSystem::getAudioOutput() {
    if (!m_output) {
        buildOutput();
    }
    return m_output.get();
}

void AudioSystem::buildOutput() {
    m_output = nullptr;
    m_output = new audio::AudioOutput(m_configuration);
}

} // namespace ecs
