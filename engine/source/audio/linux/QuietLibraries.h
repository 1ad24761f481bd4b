#pragma once

#include <string>
#include <thread>

namespace audio::detail {

/// Keeps what the sound libraries write on standard error for the scope away from it: opening a device
/// that is not there (a machine without a sound card), ALSA explains its configuration and OpenAL Soft its
/// back end in lines of their own, beside the one clear line that the output logs itself.
///
/// For the scope, standard error is a pipe that a thread of the scope reads: it passes every line on to
/// standard error as it was, but those of the sound libraries (isSoundLibraryLine()). A line that another
/// thread writes meanwhile (a crash report, an abort's message, a sanitizer's report) still reaches the
/// terminal. The scope ends with standard error restored and every line written before passed on; scopes on
/// several threads take their turns under a lock. When $ALSOFT_LOGLEVEL is set, someone asked to read the
/// libraries: then nothing is held back and standard error is left alone.
///
/// What the pipe cannot keep: a line written in the instant before the process dies (an abort right after
/// its message) may die with the thread that passes it on; and a program that another thread starts during
/// the scope inherits the pipe as its standard error, so that what it writes there after the scope is lost.
class QuietLibraries {
public:
    QuietLibraries();
    ~QuietLibraries();
    QuietLibraries(const QuietLibraries&) = delete;
    QuietLibraries& operator=(const QuietLibraries&) = delete;

    /// Whether `line` (without its end of line) is one of the sound libraries' own: OpenAL Soft's ("AL lib:",
    /// "[ALSOFT]"), ALSA's ("ALSA lib") or the JACK client's, which OpenAL Soft loads.
    static bool isSoundLibraryLine(const std::string& line);

    /// Test seam, not for the program: when set, called inside every scope once standard error is the
    /// pipe, so that a test can write while a device opens. Null otherwise; set it only while no scope runs.
    static void (*whileQuietForTests)();

private:
    /// Passes the lines of `pipe` on to `target` until `stop` is readable, then what is left in the pipe.
    static void passLines(int pipe, int stop, int target);
    /// Restores standard error from m_saved and closes every descriptor the scope opened.
    void restore();

    int m_saved = -1;         ///< standard error as it was, or -1 when it was left alone
    int m_pipe = -1;          ///< the read end of the pipe that standard error is for the scope
    int m_stop[2] = {-1, -1}; ///< written to when the scope ends
    std::thread m_passer;
};

} // namespace audio::detail
