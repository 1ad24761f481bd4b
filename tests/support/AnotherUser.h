#pragma once

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

/// The user "nobody", whom a test run by root becomes to meet a file it may not read: root reads every file.
constexpr uid_t OTHER_USER = 65534;
constexpr gid_t OTHER_GROUP = 65534;

/// Makes this process, when it is the super-user, bound by files' modes as another user is: it becomes
/// "nobody", or, where no such user exists (root of a user namespace that maps root alone), it gives up the
/// capabilities that read, write and search past a file's mode and owner. Call it in a child process.
/// @return false when neither could be done.
inline bool becomeAnotherUser() {
    if (::geteuid() != 0) {
        return true;
    }
    if (::setgroups(0, nullptr) == 0 && ::setgid(OTHER_GROUP) == 0 && ::setuid(OTHER_USER) == 0) {
        return true;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[0].effective &= ~(1u << capability);
        data[0].permitted &= ~(1u << capability);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

/// Runs `check` in a child process that is another user than the owner of the files the test made: "nobody"
/// when the test runs as root, the test's own user otherwise (whose files at mode 000 it cannot read
/// either). Give the other user the folders it must work in with handOver().
/// @return what `check` returns (empty for success, else what went wrong), or why the child failed.
inline std::string asAnotherUser(const std::function<std::string()>& check) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string result;
        if (!becomeAnotherUser()) {
            result = "could not become another user";
        } else {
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

/// Gives `path` to the user asAnotherUser() becomes, so that it may work in it; nothing when the test does
/// not run as root, or where that user does not exist (EINVAL: the child stays the owner). @return false
/// when it cannot.
inline bool handOver(const std::string& path) {
    return ::geteuid() != 0 || ::chown(path.c_str(), OTHER_USER, OTHER_GROUP) == 0 || errno == EINVAL;
}

} // namespace support
