#include "audio/linux/QuietLibraries.h"

#include <cstdlib>
#include <lang/Environment.h>
#include <lang/Exception.h>
#include <lang/LoadedLibrary.h>
#include <mutex>

namespace audio::detail {

namespace {

// ALSA and the JACK client are reached as OpenAL Soft reaches them: loaded at run time by the names of their
// libraries, so that the handlers are set in the very libraries it uses, and a machine without one starts
// as before. Neither is a build dependency; their two setters are declared here as their headers declare
// them (alsa/error.h, in alsa-lib's symbol version ALSA_0.9; jack/jack.h), an interface neither has changed
// since these libraries were first released under these names.

/// snd_lib_error_handler_t: what ALSA calls with each of its error lines.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
/// snd_lib_error_set_handler(): sets the handler for the whole process; null restores ALSA's own.
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);
/// jack_set_error_function() and jack_set_info_function(): set what the JACK client calls with each line.
using JackSetFunction = void (*)(void (*function)(const char* line));

void dropAlsaLine(const char*, int, const char*, int, const char*, ...) {}

void dropJackLine(const char*) {}

/// Sets ALSA's error handler to one that drops the line, when ALSA is on the machine.
void quietAlsa() {
    try {
        lang::LoadedLibrary alsa("ALSA", "libasound.so.2");
        AlsaSetErrorHandler setErrorHandler = nullptr;
        alsa.resolve(setErrorHandler, "snd_lib_error_set_handler");
        setErrorHandler(&dropAlsaLine);
        alsa.keep(); // the handler lives in the library: unloading it would forget it
    } catch (const lang::Exception&) {
        // No ALSA here: OpenAL Soft cannot load it either.
    }
}

/// Sets the JACK client's error and info functions to ones that drop the line, when JACK is on the machine.
void quietJack() {
    try {
        lang::LoadedLibrary jack("the JACK client", "libjack.so.0");
        JackSetFunction setErrorFunction = nullptr;
        JackSetFunction setInfoFunction = nullptr;
        jack.resolve(setErrorFunction, "jack_set_error_function");
        jack.resolve(setInfoFunction, "jack_set_info_function");
        setErrorFunction(&dropJackLine);
        setInfoFunction(&dropJackLine);
        jack.keep();
    } catch (const lang::Exception&) {
        // No JACK client here: OpenAL Soft cannot load it either.
    }
}

/// Sets ALSOFT_LOGLEVEL to 0 unless the user set it, the first time it is called, and tells whether the
/// level then reads as 0, read as OpenAL Soft reads it (a number in C notation). The first call is made
/// during static initialisation (below), or by a device open made during static initialisation before
/// that: either way before main() has started a thread, and before OpenAL Soft's first device call. The
/// variable is noted as the program's own, so the programs it starts do not inherit it.
bool quietAtStart() {
    static const bool quiet = [] {
        lang::environment::setUnlessGiven("ALSOFT_LOGLEVEL", "0");
        const char* level = std::getenv("ALSOFT_LOGLEVEL");
        return level != nullptr && std::strtol(level, nullptr, 0) == 0;
    }();
    return quiet;
}

[[maybe_unused]] const bool g_quietAtStart = quietAtStart();

} // namespace

void quietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!quietAtStart())
            return;
        // Both are set before the first device call, so before any thread of a sound library runs. While
        // OpenAL Soft looks for a JACK server it puts its own error function in place and then gives this
        // one back.
        quietAlsa();
        quietJack();
    });
}

} // namespace audio::detail
