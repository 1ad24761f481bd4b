/*
 * Owns the audio output and tracks the listener and the sources. Sources stay out of the base's
 * component list: m_sources holds them, and SourceSlots, a hash table with linear probing, maps
 * each to its index so that removal needs no search. A removal leaves a null gap, which
 * compactSources() closes later, at the latest before sources() hands the list out. The output is
 * built on attach, or on demand by activation or getAudioOutput(), and activation starts and stops
 * it.
 */
#include <algorithm>
#include <cstdint>
#include <ecs/AudioSystem.h>
#include <exception>
#include <lang/Log.h>
#include <optional>
#include <type_traits>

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

// Affects only systems constructed afterwards, since the constructor is where the event is read.
void AudioSystem::setActivationEvent(const lang::event::Event<void(bool)>& event) {
    activationEvent() = event;
}

AudioSystem::AudioSystem() {
    if (const auto& event = activationEvent()) {
        m_links.push_back(lang::event::listen(*event, [this](bool active) { activateAudio(active); }));
    }
}

AudioSystem::~AudioSystem() {
    // The handlers capture this, so their links go before the state they use.
    m_links.clear();
    // The base detaches only what its own list holds; the sources are in this system's list.
    compactSources();
    // A copy, because System::remove() changes the base's own list during the loop below. Without
    // sources, the listeners are left to the base.
    const std::vector<lang::Ptr<Component>> listeners = components();
    if (!m_sources.empty()) {
        lang::log::log("System", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Destructing system with %zd attached components, detaching...",
                       static_cast<std::make_signed_t<std::size_t>>(listeners.size() + m_sources.size()));
        for (std::size_t i = m_sources.size(); i-- > 0;) {
            m_sources[i]->detachSystem(this, false);
        }
        for (std::size_t i = listeners.size(); i-- > 0;) {
            listeners[i]->detachSystem(this, false);
            System::remove(listeners[i].get());
        }
    }
    m_sources.clear();
    m_sourceSlots.clear();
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

// A key that is missing or not a number leaves its setting as it was. An output that already
// exists is not rebuilt.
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
        // A failure leaves m_output null, and the next activation tries to build it again.
        logBuildFailure(__func__, __LINE__, e.what());
    }
}

void AudioSystem::add(Component* component) {
    const lang::Identifier type = component->type();
    if (type == LISTENER_TYPE) {
        System::add(component);
        m_listener = component;
    } else if (type == SOURCE_TYPE) {
        // The slot is the size before the append, gaps included, so this must come before
        // emplace_back().
        m_sourceSlots.insert(component, m_sources.size());
        m_sources.emplace_back(component);
    }
}

void AudioSystem::remove(Component* component) {
    // Keeps the component alive until the end of the call, even when the list held the last
    // reference.
    const lang::Ptr<Component> held(component);
    if (component->type() != SOURCE_TYPE) {
        if (m_listener == component) {
            m_listener = nullptr;
        }
        System::remove(component);
        return;
    }
    m_sourceSlots.take(component, [this](std::size_t slot) {
        m_sources[slot] = nullptr;
        ++m_gaps;
    });
    // With ten slots, five gaps are tolerated; the sixth compacts the list to the four sources
    // left.
    if (m_gaps > m_sources.size() / 2) {
        compactSources(); // linear, once per as many removals as there are sources left
    }
}

const std::vector<lang::Ptr<Component>>& AudioSystem::sources() const {
    compactSources();
    return m_sources;
}

void AudioSystem::compactSources() const {
    if (m_gaps == 0) {
        return;
    }
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), nullptr), m_sources.end());
    // Closing gaps shifts the later sources down, so every stored index is renewed. Their order is
    // kept.
    m_sourceSlots.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        m_sourceSlots.insert(m_sources[i].get(), i);
    }
    m_gaps = 0;
}

// The mask stands in for a modulo, which needs a table that is not empty and whose size is a power
// of two.
std::size_t AudioSystem::SourceSlots::home(const Component* source) const {
    // Fibonacci hashing of the address, whose low bits are alike for every allocation.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (m_entries.size() - 1);
}

void AudioSystem::SourceSlots::insert(const Component* source, std::size_t slot) {
    // Occupied entries include the marks left by removed sources. Keeping them to half the table
    // guarantees that each probe meets a never-used entry and ends. In a table of 16 the ninth
    // entry triggers a rebuild: with 8 live sources the size becomes 64, with 2 it stays 16 and
    // only the marks go.
    if ((m_occupied + 1) * 2 > m_entries.size()) {
        std::size_t capacity = 16;
        while (capacity < (m_live + 1) * 4) {
            capacity *= 2;
        }
        rebuild(capacity);
    }
    // The first entry without a source: one that a source left is taken again (often the one this same
    // source left a moment ago, in a line already read).
    std::size_t i = home(source);
    while (m_entries[i].source) {
        i = (i + 1) & (m_entries.size() - 1);
    }
    // Slot 0 without a source means never used; a reused mark has slot 1 and was counted already.
    m_occupied += m_entries[i].slot == 0;
    m_entries[i] = {source, slot};
    ++m_live;
}

template <class Found>
void AudioSystem::SourceSlots::take(const Component* source, Found found) {
    if (m_entries.empty()) {
        return;
    }
    // The probe goes on after a match, so a source added twice loses both entries.
    for (std::size_t i = home(source); m_entries[i].source || m_entries[i].slot != 0;
         i = (i + 1) & (m_entries.size() - 1)) {
        if (m_entries[i].source == source) {
            found(m_entries[i].slot);
            // The nonzero slot marks the entry as left, so that probes for sources stored beyond
            // it do not stop here.
            m_entries[i] = {nullptr, 1};
            --m_live;
        }
    }
}

void AudioSystem::SourceSlots::clear() {
    std::fill(m_entries.begin(), m_entries.end(), Entry());
    m_occupied = 0;
    m_live = 0;
}

// The capacity must leave room for all live entries, or insert() would rebuild again while this
// loop runs. Marks are not carried over.
void AudioSystem::SourceSlots::rebuild(std::size_t capacity) {
    std::vector<Entry> old(capacity);
    old.swap(m_entries);
    m_occupied = 0;
    m_live = 0;
    for (const Entry& entry : old) {
        if (entry.source) {
            insert(entry.source, entry.slot);
        }
    }
}

void AudioSystem::activateAudio(bool active) {
    if (!active) {
        // Stopping keeps the output, so the next activation restarts the same one.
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

// Unlike onAttach() and activateAudio(), this lets an exception from building the output reach the
// caller.
audio::AudioOutput* AudioSystem::getAudioOutput() {
    if (!m_output) {
        buildOutput();
    }
    return m_output.get();
}

void AudioSystem::buildOutput() {
    // The old output is let go before its successor is constructed. If the constructor throws,
    // m_output stays null.
    m_output = nullptr;
    m_output = new audio::AudioOutput(m_configuration);
}

} // namespace ecs
