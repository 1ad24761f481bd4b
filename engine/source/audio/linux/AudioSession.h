#pragma once

#include <cstdint>

/// The process's audio session: what the platform knows about the program's use of sound. A desktop has no
/// session service, so this one only keeps the state (category, active) and hands interruptions to the
/// listener when something reports them.
namespace audio::detail::session {

/// Called with 1 when an interruption begins (another program takes the sound) and 0 when it ends.
using InterruptionListener = void (*)(void* userData, uint32_t state);

/// The states of an interruption.
enum : uint32_t { INTERRUPTION_END = 0, INTERRUPTION_BEGIN = 1 };

/// The session categories the engine asks for.
enum Category { CATEGORY_NONE, CATEGORY_AMBIENT };

/// Sets up the session with its interruption listener. @return true (the desktop session cannot fail).
bool initialize(InterruptionListener listener, void* userData);

/// Asks for sound that mixes with other programs' sound and follows the mute switch.
void setCategory(Category category);
Category category();

/// Activates or deactivates the session.
void setActive(bool active);
bool isActive();

/// Hands an interruption state to the listener given to initialize(), on the calling thread.
void reportInterruption(uint32_t state);

} // namespace audio::detail::session
