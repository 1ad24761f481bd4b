#include "io/detail/ReplaceFile.h"

#include <cstdlib>
#include <io/DataFile.h>
#include <io/IOException.h>
#include <io/InputFile.h>
#include <io/SetAside.h>
#include <lang/Log.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <utility>

namespace io {

namespace {

/// Data files met in this run, each with a note: for each file, by its resolved path (see key()), the file
/// found there as a replacement would change it (its device, inode and change time, links followed), or
/// none when the path could not be looked at. A path that names another file since is judged anew: the file
/// met is gone from it, also when a new file there got the old one's inode.
class FilesOfTheRun {
public:
    /// The files kept in this run.
    static FilesOfTheRun& kept() {
        static FilesOfTheRun files;
        return files;
    }

    /// The files that got a copy beside them in this run, each noted with the copy's path.
    static FilesOfTheRun& copied() {
        static FilesOfTheRun files;
        return files;
    }

    void add(const std::string& path, const std::string& note = "") {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_files[key(path)] = {identity(path), note};
    }

    /// The note of the file at `path`, when it is the file added.
    std::optional<std::string> find(const std::string& path) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_files.find(key(path));
        if (found == m_files.end()) {
            return std::nullopt;
        }
        if (found->second.first == identity(path)) {
            return found->second.second;
        }
        m_files.erase(found);
        return std::nullopt;
    }

private:
    using Identity = std::tuple<dev_t, ino_t, time_t, long>;

    /// What tells the file at `path` from one put there later; zeros when it cannot be looked at.
    static Identity identity(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            return {0, 0, 0, 0};
        }
        return {status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    }

    /// `path` with its folder resolved (links, "." and ".."), so that every spelling of a folder names the
    /// same file; `path` itself when its folder cannot be resolved. The file's own name stays as it is: a
    /// link there is the data file.
    static std::string key(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        char* resolved = ::realpath(folder.c_str(), nullptr);
        if (!resolved) {
            return path;
        }
        std::string key = resolved;
        std::free(resolved);
        return key + (key == "/" ? "" : "/") + name;
    }

    std::mutex m_mutex;
    std::map<std::string, std::pair<Identity, std::string>> m_files;
};

/// Why a refused file cannot be the program's data, as the lines say it.
std::string reasonOf(const FileRefusal& refusal) {
    switch (refusal.kind()) {
    case FileRefusal::DIRECTORY:
    case FileRefusal::NOT_REGULAR:
        return "it is not a regular file";
    default:
        return refusal.why();
    }
}

} // namespace

DataFile::DataFile(std::string path, State state, std::string text)
    : m_path(std::move(path)), m_state(state), m_text(std::move(text)) {}

DataFile DataFile::read(const std::string& path, std::size_t maxBytes) {
    if (isKept(path)) {
        return DataFile(path, KEPT, "");
    }
    try {
        return DataFile(path, READ, readInputFile(path, maxBytes));
    } catch (const FileRefusal& refusal) {
        DataFile file(path, READ, "");
        switch (refusal.kind()) {
        case FileRefusal::MISSING:
            file.m_state = ABSENT;
            break;
        case FileRefusal::DIRECTORY:
        case FileRefusal::NOT_REGULAR:
        case FileRefusal::TOO_LARGE:
            file.moveAside(reasonOf(refusal));
            break;
        case FileRefusal::FAILED:
            file.keep(reasonOf(refusal));
            break;
        }
        return file;
    }
}

void DataFile::setAside(const std::string& why) {
    if (m_state == READ) {
        m_text.clear();
        moveAside(why);
    }
}

bool DataFile::replace(const std::string& why, const std::string& fresh) {
    if (m_state != READ) {
        return false;
    }
    const std::string original = std::exchange(m_text, std::string());
    // A file whose fresh version could not be written earlier in the run has its copy beside it already.
    const std::optional<std::string> copied = FilesOfTheRun::copied().find(m_path);
    std::string aside;
    if (copied) {
        aside = *copied;
    } else {
        try {
            aside = io::copyAside(m_path, original);
        } catch (const IOException& e) {
            keep(why + "; it could not be moved aside: " + e.what());
            return false;
        }
    }
    m_state = SET_ASIDE;
    try {
        detail::replaceFile(m_path, fresh);
    } catch (const IOException& e) {
        if (!copied) {
            FilesOfTheRun::copied().add(m_path, aside);
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "%s stays in its place beside its copy %s, although %s, since no fresh file could "
                           "be written: %s",
                           m_path.c_str(), aside.c_str(), why.c_str(), e.what());
        }
        return false;
    }
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "%s moved aside to %s, since %s; a fresh file takes its place", m_path.c_str(),
                   aside.c_str(), why.c_str());
    return true;
}

bool DataFile::isKept(const std::string& path) {
    return FilesOfTheRun::kept().find(path).has_value();
}

void DataFile::moveAside(const std::string& why) {
    try {
        const std::string aside = io::setAside(m_path);
        m_state = SET_ASIDE;
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "%s moved aside to %s, since %s; a fresh file takes its place", m_path.c_str(),
                       aside.c_str(), why.c_str());
    } catch (const IOException& e) {
        keep(why + "; it could not be moved aside: " + e.what());
    }
}

void DataFile::keep(const std::string& why) {
    m_state = KEPT;
    FilesOfTheRun::kept().add(m_path);
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                   "%s is kept as it is, and nothing is saved to it in this run, since %s", m_path.c_str(),
                   why.c_str());
}

} // namespace io
