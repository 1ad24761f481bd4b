#pragma once

namespace audio::detail {

/// Keeps what the sound libraries write on standard error for the scope away from it: opening a device
/// that is not there (a machine without a sound card), ALSA explains its configuration and OpenAL Soft its
/// back end in lines of their own, beside the one clear line that the output logs itself. Standard error
/// goes to /dev/null for the scope, under a lock, so that scopes on several threads restore it in turn.
/// When $ALSOFT_LOGLEVEL is set, someone asked to read the libraries: then nothing is held back.
class QuietLibraries {
public:
    QuietLibraries();
    ~QuietLibraries();
    QuietLibraries(const QuietLibraries&) = delete;
    QuietLibraries& operator=(const QuietLibraries&) = delete;

private:
    /// Standard error as it was, or -1 when it was left alone.
    int m_saved = -1;
};

} // namespace audio::detail
