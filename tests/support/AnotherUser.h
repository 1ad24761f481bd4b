#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

/// Binds this process by the modes of files as every user but root is bound: root (also root of a user
/// namespace, which has no other user to become) gives up the capabilities that read, write and search past
/// a file's mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), for good and for the programs it starts. A process
/// that is not root has none of them, and nothing changes. A file at mode 000 is then unreadable to it, and a
/// folder at mode 0555 unwritable, whoever owns them.
/// @return empty on success, else why it could not.
inline std::string bindByFileModes() {
    if (::geteuid() != 0) {
        return "";
    }
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            return "could not drop capability " + std::to_string(capability) +
                   " from the bounding set: " + std::strerror(errno);
        }
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return std::string("capget: ") + std::strerror(errno);
    }
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~mask;
    data[0].permitted &= ~mask;
    data[0].inheritable &= ~mask;
    if (::syscall(SYS_capset, &header, data) != 0) {
        return std::string("capset: ") + std::strerror(errno);
    }
    return "";
}

/// Runs `check` in a child process that file modes bind as they bind a user who does not own the files the
/// test made at mode 000 (bindByFileModes()): what a user meets after a run under sudo left a file behind
/// that they may not read.
/// @return what `check` returns (empty for success, else what went wrong), or why the child failed.
inline std::string asAnotherUser(const std::function<std::string()>& check) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string result = bindByFileModes();
        if (result.empty()) {
            result = check();
        }
        const ssize_t written = ::write(pipe[1], result.data(), result.size());
        std::_Exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child ended with status " + std::to_string(status) +
               (result.empty() ? "" : ": " + result);
    }
    return result;
}

/// Readies `path` for the child of asAnotherUser(), which works as the same user as the test: nothing to
/// hand over. @return true.
inline bool handOver(const std::string& path) {
    (void)path;
    return true;
}

} // namespace support
