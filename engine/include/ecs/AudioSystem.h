#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <cstddef>
#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <util/JSON.h>
#include <vector>

namespace ecs {

/// Owns the sound output of a scene, built from its own configuration, and follows the application's audio
/// activation with it: the output plays only while the application is active. It also keeps the audio
/// listener and the audio sources that joined it.
///
/// No code creates one by itself: it exists when a resource scope's "systems" names "ecs::AudioSystem",
/// whose "data" is the configuration: {"channels": 1, "bitsPerSample": 16, "samplesPerSecond": 16000} (the
/// defaults; a key that is missing or not a number keeps its value).
///
/// The output, an audio::AudioOutput, is built at the first of activateAudio(true), getAudioOutput() and
/// onAttach(). The application's audio activation reaches it through the event given to setActivationEvent,
/// which the application shell names.
///
/// Main thread only.
class AudioSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::AudioSystem"};

    /// Names the event (true when the application becomes active, false when it resigns) that the audio
    /// systems constructed from now on follow with activateAudio.
    static void setActivationEvent(const lang::event::Event<void(bool active)>& event);

    /// The default configuration, following the activation event when one is set.
    AudioSystem();
    /// Releases the subscriptions, the sources, the listener and the output.
    ~AudioSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// {"bitsPerSample": ..., "channels": ..., "samplesPerSecond": ...} from the configuration.
    util::JSON serialize() const override;
    /// Takes the integer value of each of "channels", "bitsPerSample" and "samplesPerSecond" that `data` has
    /// as a number; anything else is ignored. An output that exists already is not rebuilt.
    void deserialize(const util::JSON& data) override;
    /// Replaces the output by a fresh, stopped one. A failure to build it logs an ERROR under the tag
    /// "AudioSystem" and leaves the system without an output.
    void onAttach() override;

    /// An "ecs::AudioListener" becomes the listener, replacing the previous one, and joins the base list; an
    /// "ecs::AudioSource" is appended to the sources (only there: a scene may hold very many); any other
    /// component is ignored.
    void add(Component* component) override;
    /// The component leaves: a source leaves the sources (in constant time on average, whatever their
    /// number), and the listener, when it is the one, leaves the system without a listener.
    void remove(Component* component) override;

    /// True: builds the output when there is none and starts it, unless it runs already. False: stops the
    /// output when it runs; the output stays for the next activation. A failure to build the output logs an
    /// ERROR under the tag "AudioSystem" and the system stays without an output: the scene runs silent. An
    /// output that cannot start (it logs why) stays stopped and is tried again at the next activation.
    void activateAudio(bool active);

    /// The output, built (stopped) when there is none.
    /// @throws lang::Exception for a configuration the output does not support (see audio::AudioOutput); the
    ///         system keeps no output then.
    audio::AudioOutput* getAudioOutput();

    /// The layout of the output: 1 channel, 16 bits, 16000 Hz until "data" says otherwise.
    const audio::AudioConfiguration& configuration() const { return m_configuration; }
    /// The listener that joined last, or null.
    Component* listener() const { return m_listener.get(); }
    /// The sources that joined and have not left, in joining order.
    const std::vector<lang::Ptr<Component>>& sources() const;

private:
    /// Builds a fresh output from the configuration, replacing the present one.
    void buildOutput();
    /// Closes the gaps that sources that left have made in the list.
    void compactSources() const;

    /// Where each source stands in the list: an open-addressing table from component to position, so that
    /// finding a source costs the same whatever the number of sources. A source that joined twice has two
    /// entries.
    class SourceSlots {
    public:
        void insert(const Component* source, std::size_t slot);
        /// Calls `found` with the position of each entry of `source`, and removes them.
        template <class Found>
        void take(const Component* source, Found found);
        /// Removes every entry, keeping the table's room.
        void clear();

    private:
        /// An entry without a source is free (`slot` 0) or left by a source that was taken (`slot` 1).
        struct Entry {
            const Component* source = nullptr;
            std::size_t slot = 0;
        };
        std::size_t home(const Component* source) const;
        void rebuild(std::size_t capacity);

        std::vector<Entry> m_entries; // a power of two long, or empty
        std::size_t m_occupied = 0;   // entries that are not free
        std::size_t m_live = 0;       // entries with a source
    };

    audio::AudioConfiguration m_configuration{1, 16, 16000};
    lang::Ptr<audio::AudioOutput> m_output;
    lang::Ptr<Component> m_listener;
    /// The sources in joining order, null where one has left; the gaps are closed when they outnumber the
    /// sources, and before the list is shown.
    mutable std::vector<lang::Ptr<Component>> m_sources;
    /// Where each source stands in the list (twice for a source that joined twice).
    mutable SourceSlots m_sourceSlots;
    mutable std::size_t m_gaps = 0;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

} // namespace ecs
