#include "audio/linux/QuietLibraries.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace audio::detail {

namespace {

std::mutex& quietMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

QuietLibraries::QuietLibraries() {
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) {
        return;
    }
    quietMutex().lock();
    std::fflush(stderr);
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        // Whatever could not be done, standard error stays as it is.
        if (m_saved >= 0) {
            ::close(m_saved);
        }
        m_saved = -1;
        quietMutex().unlock();
    }
    if (null >= 0) {
        ::close(null);
    }
}

QuietLibraries::~QuietLibraries() {
    if (m_saved < 0) {
        return;
    }
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    quietMutex().unlock();
}

} // namespace audio::detail
