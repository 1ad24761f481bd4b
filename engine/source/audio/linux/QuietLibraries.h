#pragma once

namespace audio::detail {

/// Keeps the sound libraries' own lines off standard error. Opening a device that is not there (a machine
/// without a sound card), ALSA explains its configuration and OpenAL Soft its back end in lines of their own,
/// beside the one clear line that the output logs itself. Each library is quieted through its own setting,
/// for the whole run; standard error itself is never touched, so that every other line written to it, from
/// any thread or any program the process starts, reaches it as it was written, when it was written.
///
/// - OpenAL Soft: its log level, ALSOFT_LOGLEVEL, which it reads once, when its first device call sets the
///   library up (not when the library is loaded). When the user has not set it, it is set to 0 (no log)
///   during the program's static initialisation: before main() starts a thread that could read the
///   environment meanwhile, and before any device call.
/// - ALSA (which OpenAL Soft loads for its ALSA back end): its error handler, snd_lib_error_set_handler().
/// - The JACK client (which OpenAL Soft loads for its JACK back end): its error and info functions.
///   OpenAL Soft hands JACK's error function its own log while it looks for a JACK server, and gives back
///   the one it found afterwards.
///
/// ALSA and JACK follow OpenAL Soft's log level: while it reads as 0 they are quiet as well; ALSOFT_LOGLEVEL
/// set to 1 to 3 lets every library's lines pass. The 0 set here is the program's own
/// (lang::environment::setUnlessGiven): a program it starts through its launcher gets the environment the
/// user gave, with the user's ALSOFT_LOGLEVEL or none.
///
/// Call quietSoundLibraries() before every device open; it does its work once per process.
void quietSoundLibraries();

} // namespace audio::detail
