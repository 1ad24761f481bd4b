#include "audio/linux/QuietLibraries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace audio::detail {

namespace {

std::mutex& quietMutex() {
    static std::mutex mutex;
    return mutex;
}

/// A line longer than this without its end is passed on (or dropped) as it stands.
constexpr std::size_t LONGEST_LINE = 1 << 16;

/// Writes the whole of `text` to `fd`, as far as it takes it.
void writeAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

void (*QuietLibraries::whileQuietForTests)() = nullptr;

bool QuietLibraries::isSoundLibraryLine(const std::string& line) {
    static const char* const PREFIXES[] = {
        "AL lib:",                    // OpenAL Soft up to 1.19
        "[ALSOFT]",                   // OpenAL Soft from 1.20
        "ALSA lib ",                  // ALSA's error handler
        "Cannot connect to server",   // the JACK client, when no JACK server runs
        "jack server is not running", // the JACK client
        "JackShmReadWritePtr",        // the JACK client
    };
    for (const char* prefix : PREFIXES) {
        if (line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

QuietLibraries::QuietLibraries() {
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) {
        return;
    }
    quietMutex().lock();
    std::fflush(stderr);
    int pipe[2] = {-1, -1};
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved < 0 || ::pipe2(pipe, O_CLOEXEC) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0 ||
        ::fcntl(pipe[0], F_SETFL, O_NONBLOCK) != 0) {
        // Whatever could not be done, standard error stays as it is.
        closeIfOpen(pipe[0]);
        closeIfOpen(pipe[1]);
        restore();
        return;
    }
    m_pipe = pipe[0];
    try {
        m_passer = std::thread(&QuietLibraries::passLines, m_pipe, m_stop[0], m_saved);
    } catch (const std::system_error&) {
        closeIfOpen(pipe[1]);
        restore();
        return;
    }
    if (::dup2(pipe[1], STDERR_FILENO) < 0) {
        closeIfOpen(pipe[1]);
        restore();
        return;
    }
    ::close(pipe[1]); // standard error is now the pipe's only writer
    if (whileQuietForTests) {
        whileQuietForTests();
    }
}

QuietLibraries::~QuietLibraries() {
    if (m_saved >= 0) {
        restore();
    }
}

void QuietLibraries::restore() {
    if (m_pipe >= 0) {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
    }
    if (m_passer.joinable()) {
        const char stop = 1;
        writeAll(m_stop[1], &stop, 1);
        m_passer.join();
    }
    closeIfOpen(m_pipe);
    closeIfOpen(m_stop[0]);
    closeIfOpen(m_stop[1]);
    closeIfOpen(m_saved);
    quietMutex().unlock();
}

void QuietLibraries::passLines(int pipe, int stop, int target) {
    std::string pending;
    const auto passComplete = [&pending, target](bool all) {
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = pending.substr(start, end - start);
            if (!isSoundLibraryLine(line)) {
                writeAll(target, pending.data() + start, end + 1 - start);
            }
        }
        pending.erase(0, start);
        if ((all || pending.size() > LONGEST_LINE) && !pending.empty()) {
            if (!isSoundLibraryLine(pending)) {
                writeAll(target, pending.data(), pending.size());
            }
            pending.clear();
        }
    };
    char buffer[4096];
    bool stopping = false;
    for (;;) {
        const ssize_t got = ::read(pipe, buffer, sizeof buffer);
        if (got > 0) {
            pending.append(buffer, static_cast<std::size_t>(got));
            passComplete(false);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0 || stopping || errno != EAGAIN) {
            break; // every writer is gone, or the scope has ended and the pipe is empty
        }
        pollfd waits[2] = {{pipe, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        // Once the scope has ended, what the pipe still holds is read before the end.
        stopping = (waits[1].revents & POLLIN) != 0;
    }
    passComplete(true);
}

} // namespace audio::detail
