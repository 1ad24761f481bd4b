#pragma once

#include <cerrno>
#include <fcntl.h>
#include <io/SystemError.h>
#include <lang/Exception.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace framework::detail {

/// "errno 2 (No such file or directory)".
inline std::string systemErrorText(int error) {
    return lang::Format("errno {0} ({1})", error, io::errorText(error)).format();
}

/// Why the file `path` cannot be read, or empty when it can: "errno 2 (No such file or directory)", "errno 21
/// (Is a directory)", or "it is not a regular file" for a FIFO, a socket or a device. Only a regular file is
/// opened (without blocking), so that a FIFO that nobody writes cannot hold the caller.
inline std::string inputFileError(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return systemErrorText(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return systemErrorText(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return "it is not a regular file";
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        return systemErrorText(errno);
    }
    ::close(file);
    return std::string();
}

/// The whole text of the script file `fileName` (a touch script or a run script: `what`), a regular file.
/// @throws lang::Exception "Cannot read the <what> <fileName>: <why>" (inputFileError) when it cannot be
/// read.
inline std::string readScriptFile(const std::string& fileName, const char* what) {
    const auto refuse = [&](const std::string& why) {
        return lang::Exception(lang::Format("Cannot read the {0} {1}: {2}", what, fileName, why));
    };
    const std::string error = inputFileError(fileName);
    if (!error.empty()) {
        throw refuse(error);
    }
    // Opened without blocking and looked at again: the path may have changed since.
    const int file = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        throw refuse(systemErrorText(errno));
    }
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        throw refuse("it is not a regular file");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            const int readError = errno;
            ::close(file);
            throw refuse(systemErrorText(readError));
        }
    }
    ::close(file);
    return text;
}

} // namespace framework::detail
