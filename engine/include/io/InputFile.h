#pragma once

#include <cstddef>
#include <cstdint>
#include <io/IOException.h>
#include <string>

/// @file
/// The one way a program reads a whole file that it is given or keeps (its command-line inputs, its settings,
/// a scenario, its own application-data files): the path is looked at first, and only a regular file within
/// the bound of its kind is opened, without blocking; the open descriptor is then checked to be that same
/// file, and at most the bound is read from it. A FIFO that nobody writes, a device such as /dev/zero or a
/// file far larger than its kind of document is refused with one line that names it, and never opened:
/// opening a device is not harmless (a serial port resets some boards, a tape rewinds).
///
/// ```
/// const std::string text = io::readInputFile(path, io::bounds::SETTINGS_FILE);
/// ```
///
/// A name swapped for another file between the look and the open is refused; the read shares the checked
/// descriptor. The bounds of each kind of document are in io/ReadBounds.h; what the program does with a data
/// file of its own that is refused is io::DataFile's to say.

namespace io {

/// A file that readInputFile() refuses. what() is "<path>: <why>", why() the reason alone:
/// "errno 2 (No such file or directory)", "errno 21 (Is a directory)", "it is not a regular file" (a FIFO,
/// a socket, a device), "it is larger than 1048576 bytes, the most read of such a file", the error of a
/// read, "it was replaced while it was opened", or "the read stopped after 10 of its 4096 bytes" for a file
/// cut while it is read.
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

private:
    Kind m_kind;
    std::string m_path;
    std::string m_why;
};

/// "errno 2 (No such file or directory)": how a refusal states an error number of the system.
std::string errnoText(int error);

/// The whole content of the regular file `path` (absolute, or relative to the current directory), which
/// holds at most `maxBytes` bytes. Anything else is refused from the path's status, unopened; the file is
/// opened with O_NONBLOCK, so that a FIFO put in its place meanwhile does not wait for a writer, and checked
/// on its open descriptor; a file that grows while read is refused as soon as the read passes the bound, so
/// that no more than `maxBytes` + 1 bytes are ever held.
/// @throws io::FileRefusal when it cannot be read, with the reason.
std::string readInputFile(const std::string& path, std::size_t maxBytes);

/// Checks that `path` is a regular file that readInputFile() can open and whose size is at most `maxBytes`,
/// without reading it: for a file that another reader takes in later, such as a file of the bundle or the
/// settings file before the run.
/// @throws io::FileRefusal as readInputFile() does, the size judged from the file's status alone.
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
