#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

/// The user "nobody", whom a test run by root becomes to meet a file it may not read: root reads every file.
constexpr uid_t OTHER_USER = 65534;
constexpr gid_t OTHER_GROUP = 65534;

/// Takes `capabilities` out of this process's effective, permitted and inheritable sets.
/// @return empty on success, else why it could not.
inline std::string dropCapabilities(std::initializer_list<int> capabilities) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return std::string("capget: ") + std::strerror(errno);
    }
    for (const int capability : capabilities) {
        data[0].effective &= ~(1u << capability);
        data[0].permitted &= ~(1u << capability);
        data[0].inheritable &= ~(1u << capability);
    }
    if (::syscall(SYS_capset, &header, data) != 0) {
        return std::string("capset: ") + std::strerror(errno);
    }
    return "";
}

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
    return dropCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
}

/// Makes this process, when it is the super-user, another user than the owner of the files the test made:
/// it becomes "nobody", or, where no such user exists (root of a user namespace that maps root alone), it
/// gives up the capabilities that read, write and search past a file's mode and owner. Call it in a child
/// process. @return false when neither could be done.
inline bool becomeAnotherUser() {
    if (::geteuid() != 0) {
        return true;
    }
    if (::setgroups(0, nullptr) == 0 && ::setgid(OTHER_GROUP) == 0 && ::setuid(OTHER_USER) == 0) {
        return true;
    }
    return dropCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}).empty();
}

/// Runs `check` in a child process once `prepare` succeeded (it returns empty, else why it failed).
/// @return what `check` returns (empty for success, else what went wrong), or why the child failed.
inline std::string inChild(const std::function<std::string()>& prepare,
                           const std::function<std::string()>& check) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string result = prepare();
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

/// Runs `check` in a child process that is another user than the owner of the files the test made
/// (becomeAnotherUser()): "nobody" when the test runs as root, the test's own user otherwise (whose files at
/// mode 000 it cannot read either). Give the other user the folders it must work in with handOver().
inline std::string asAnotherUser(const std::function<std::string()>& check) {
    return inChild([] { return becomeAnotherUser() ? std::string() : "could not become another user"; },
                   check);
}

/// Runs `check` in a child process that file modes bind as they bind a user who does not own the files the
/// test made at mode 000 (bindByFileModes()), still as the test's own user: what a user meets after a run
/// under sudo left a file behind that they may not read.
inline std::string boundByFileModes(const std::function<std::string()>& check) {
    return inChild(bindByFileModes, check);
}

/// Gives `path` to the user asAnotherUser() becomes, so that it may work in it; nothing when the test does
/// not run as root, or where that user does not exist (EINVAL: the child stays the owner). @return false
/// when it cannot.
inline bool handOver(const std::string& path) {
    return ::geteuid() != 0 || ::chown(path.c_str(), OTHER_USER, OTHER_GROUP) == 0 || errno == EINVAL;
}

} // namespace support
