#pragma once

#include <cstddef>
#include <cstdint>
#include <io/IOException.h>
#include <string>

/// @file
/// The one way a program reads a whole file that it is given or keeps (its command-line inputs, its settings,
/// a scenario, its own application-data files): the file is opened without blocking, the open descriptor is
/// checked to be a regular file, and at most a stated number of bytes is read from it. A FIFO that nobody
/// writes, a device such as /dev/zero or a file far larger than its kind of document never holds or floods
/// the program; it is refused with one line that names it.
///
/// ```
/// const std::string text = io::readInputFile(path, io::bounds::SETTINGS_FILE);
/// ```
///
/// The check and the read share one descriptor, so a name that changes in between cannot slip a FIFO past
/// the check. The bounds of each kind of document are in io/ReadBounds.h.

namespace io {

/// A file that readInputFile() refuses. what() is "<path>: <why>", why() the reason alone:
/// "errno 2 (No such file or directory)", "errno 21 (Is a directory)", "it is not a regular file" (a FIFO,
/// a socket, a device), "it is larger than 1048576 bytes, the most read of such a file", the error of a
/// read, or "the read stopped after 10 of its 4096 bytes" for a file cut while it is read.
class FileRefusal : public IOException {
public:
    /// What kind of refusal it is, for callers that treat them apart.
    enum Kind {
        MISSING,     ///< there is no file of that name (errno 2)
        DIRECTORY,   ///< a folder stands there (errno 21)
        NOT_REGULAR, ///< a FIFO, a socket, a device: anything but a regular file or a folder
        TOO_LARGE,   ///< the file holds more than its bound
        FAILED,      ///< another error of the system: no permission, an input/output error...
    };

    FileRefusal(Kind kind, const std::string& path, const std::string& why);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    const std::string& why() const { return m_why; }

    /// Whether the file is there but is not something the program can take as its data: not a regular
    /// file, or larger than its bound. An application-data file refused so is set aside (io::setAside).
    bool isUnfit() const { return m_kind == NOT_REGULAR || m_kind == TOO_LARGE; }

private:
    Kind m_kind;
    std::string m_path;
    std::string m_why;
};

/// "errno 2 (No such file or directory)": how a refusal states an error number of the system.
std::string errnoText(int error);

/// The whole content of the regular file `path` (absolute, or relative to the current directory), which
/// holds at most `maxBytes` bytes. The file is opened with O_NONBLOCK, so that a FIFO does not wait for a
/// writer, and checked on its open descriptor; a file over the bound is refused from its size, or, when it
/// grows while read, as soon as the read passes the bound, so that no more than `maxBytes` + 1 bytes are
/// ever held.
/// @throws io::FileRefusal when it cannot be read, with the reason.
std::string readInputFile(const std::string& path, std::size_t maxBytes);

/// Checks that `path` is a regular file that readInputFile() can open and whose size is at most `maxBytes`,
/// without reading it: for a file that another reader takes in later, such as a file of the bundle or the
/// settings file before the run.
/// @throws io::FileRefusal as readInputFile() does, the size judged from the open file's status alone.
void checkInputFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

/// readInputFile() of the file `name` of the application-data folder (io::detail::appdataPath()); "save.json"
/// and "/save.json" name the same file.
/// @throws io::FileRefusal as readInputFile(), and io::IOException when the name's ".." components lead
///         outside the folder.
std::string readAppDataFile(const std::string& name, std::size_t maxBytes);

/// The path of the file `name` of the application-data folder, as readAppDataFile() reads it.
/// @throws io::IOException when the name's ".." components lead outside the folder.
std::string appDataFilePath(const std::string& name);

} // namespace io
