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

/// Opens the file `path` for reading, or says why it cannot be read: "errno 2 (No such file or
/// directory)", "errno 21 (Is a directory)", or "it is not a regular file" for a FIFO, a socket or a device.
/// Only a regular file is opened (without blocking), so that a FIFO that nobody writes cannot hold the
/// caller; it is looked at again once open, as the path may have changed in between.
/// @return the open file, or -1 with `why` set.
inline int openInputFile(const std::string& path, std::string& why) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = systemErrorText(errno);
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        why = systemErrorText(EISDIR);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "it is not a regular file";
        return -1;
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        why = systemErrorText(errno);
        return -1;
    }
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        why = "it is not a regular file";
        return -1;
    }
    return file;
}

/// Why the file `path` cannot be read (openInputFile), or empty when it can.
inline std::string inputFileError(const std::string& path) {
    std::string why;
    const int file = openInputFile(path, why);
    if (file >= 0) {
        ::close(file);
    }
    return why;
}

/// The whole text of the script file `fileName` (a touch script or a run script: `what`), a regular file.
/// @throws lang::Exception "Cannot read the <what> <fileName>: <why>" (openInputFile) when it cannot be
/// read.
inline std::string readScriptFile(const std::string& fileName, const char* what) {
    const auto refuse = [&](const std::string& why) {
        return lang::Exception(lang::Format("Cannot read the {0} {1}: {2}", what, fileName, why));
    };
    std::string why;
    const int file = openInputFile(fileName, why);
    if (file < 0) {
        throw refuse(why);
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
