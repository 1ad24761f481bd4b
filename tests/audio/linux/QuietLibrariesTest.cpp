// Standard error while an audio device opens: the sound libraries' own lines stay off it, and every other
// line written meanwhile, from any thread, reaches it.

#include "audio/linux/QuietLibraries.h"

#include <audio/AudioOutput.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using audio::detail::QuietLibraries;

/// What is written on standard error while the device opens, and whether it must reach the terminal.
struct Line {
    const char* text;
    bool reaches;
};

const Line LINES[] = {
    {"AL lib: (EE) ALCplaybackAlsa_open: Could not open playback device 'default': No such file or "
     "directory\n",
     false},
    {"terminate called after throwing an instance of 'std::runtime_error'\n", true},
    {"[ALSOFT] (EE) Failed to open playback device\n", false},
    {"ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM no-such-device\n", false},
    {"==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n", true},
    {"Cannot connect to server socket err = No such file or directory\n", false},
    {"a line that names ALSA lib and AL lib: further on\n", true},
    {"the last line, without its end", true},
};

void writeAll(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
        ASSERT_GT(written, 0);
        at += static_cast<std::size_t>(written);
    }
}

/// Writes the lines from a thread of its own while the output opens its device, as another part of the
/// program, or a library the sound libraries load, might.
void writeFromAnotherThread() {
    std::thread([] {
        for (const Line& line : LINES) {
            writeAll(line.text);
        }
    }).join();
}

/// Makes standard error a file in memory while it lives, and gives what was written to it.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = ::memfd_create("stderr", MFD_CLOEXEC);
        EXPECT_GE(m_file, 0);
        EXPECT_GE(::dup2(m_file, STDERR_FILENO), 0);
    }
    ~StandardErrorCapture() { release(); }

    /// Puts standard error back and returns what it received.
    std::string release() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            std::string text;
            char buffer[4096];
            for (ssize_t got;
                 (got = ::pread(m_file, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;) {
                text.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(m_file);
            m_text = text;
        }
        return m_text;
    }

private:
    int m_saved = -1;
    int m_file = -1;
    std::string m_text;
};

/// Unsets a variable while it lives.
class WithoutVariable {
public:
    explicit WithoutVariable(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name)) {
            m_value = value;
        }
        ::unsetenv(name);
    }
    ~WithoutVariable() {
        if (m_value) {
            ::setenv(m_name, m_value->c_str(), 1);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_value;
};

TEST(QuietLibraries, WhileTheDeviceOpensOnlyTheSoundLibrariesLinesStayOffStandardError) {
    const WithoutVariable loud("ALSOFT_LOGLEVEL");
    std::string expected;
    for (const Line& line : LINES) {
        if (line.reaches) {
            expected += line.text;
        }
    }

    StandardErrorCapture capture;
    QuietLibraries::whileQuietForTests = &writeFromAnotherThread;
    { const lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput({2, 16, 44100}); }
    QuietLibraries::whileQuietForTests = nullptr;
    EXPECT_EQ(capture.release(), expected);
}

} // namespace
