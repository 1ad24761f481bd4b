#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <functional>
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
/// The output is built at the first of activateAudio(true), getAudioOutput() and onAttach(), through the
/// process-wide output factory (setOutputFactory). The application's audio activation reaches it through the
/// event given to setActivationEvent, which the application shell names.
///
/// Main thread only.
class AudioSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::AudioSystem"};

    /// The format of the output.
    struct Configuration {
        int channels = 1;
        int bitsPerSample = 16;
        int samplesPerSecond = 16000;
    };

    /// A sound output as the system uses it.
    class Output : public lang::Object {
    public:
        /// Starts mixing and playback.
        virtual void startOutput() = 0;
        /// Stops playback; the output can be started again.
        virtual void stopOutput() = 0;
        /// Stops every instance of `clip` (a clip of a resource scope) that plays or waits to play.
        virtual void stopClip(lang::Object* clip) { static_cast<void>(clip); }
    };

    /// Builds a stopped output for a configuration; throws for a configuration the output does not support.
    using OutputFactory = std::function<lang::Ptr<Output>(const Configuration&)>;

    /// Sets the factory of every output built from now on. An empty factory restores the default, which
    /// builds a silent output that accepts any configuration.
    static void setOutputFactory(OutputFactory factory);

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

    /// An "ecs::AudioListener" becomes the listener, replacing the previous one; an "ecs::AudioSource" is
    /// appended to the sources; any other component is ignored.
    void add(Component* component) override;
    /// The component leaves: a source leaves the sources, and the listener, when it is the one, leaves the
    /// system without a listener.
    void remove(Component* component) override;

    /// True: builds the output when there is none and starts it, unless it runs already. False: stops the
    /// output when it runs; the output stays for the next activation. A failure to build the output logs an
    /// ERROR under the tag "AudioSystem" and the system stays without an output: the scene runs silent.
    void activateAudio(bool active);

    /// The output, built (stopped) when there is none.
    /// @throws whatever the output factory throws for the configuration; the system keeps no output then.
    Output* getAudioOutput();

    const Configuration& configuration() const { return m_configuration; }
    /// The listener that joined last, or null.
    Component* listener() const { return m_listener.get(); }
    /// The sources that joined, in joining order.
    const std::vector<lang::Ptr<Component>>& sources() const { return m_sources; }

private:
    /// Builds a fresh output from the configuration, replacing the present one.
    void buildOutput();

    Configuration m_configuration;
    lang::Ptr<Output> m_output;
    bool m_outputStarted = false;
    lang::Ptr<Component> m_listener;
    std::vector<lang::Ptr<Component>> m_sources;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

} // namespace ecs
