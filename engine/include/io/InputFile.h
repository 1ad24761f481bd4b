#pragma once

#include <cstddef>
#include <cstdint>
#include <io/IOException.h>
#include <lang/Format.h>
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
/// What is read is the file that was looked at: the path is looked at through a descriptor that opens
/// nothing (O_PATH), and that same file is then opened for reading through /proc/self/fd, so that a name
/// swapped for a FIFO or a device in between is never opened (where /proc is not mounted, the path is opened
/// again and checked to be that file, which opens what was swapped in before it is refused). After the read,
/// the file must still have the size and the modification time it had when it was opened (a rename over it
/// changes neither for the file being read), and the read must have
/// ended at that size: a file replaced or changed while it is read is read again, a few times, before it is
/// refused. The bounds of each kind of document are in io/ReadBounds.h; what the program does with a data
/// file of its own that is refused is io::DataFile's to say.

namespace io {

/// A file that readInputFile() refuses. what() is "<path>: <why>", why() the reason alone:
/// "errno 2 (No such file or directory)", "errno 21 (Is a directory)", "it is not a regular file" (a FIFO,
/// a socket, a device, a link that leads to itself), "it is larger than 1048576 bytes, the most read of such
/// a file", the error of a read, "it was replaced while it was opened" or "it changed while it was read"
/// (each after a few tries), "the read stopped after 10 of its 4096 bytes" for a file that holds less than
/// its size says, or "the read went on past its 0 bytes" for one that holds more.
class FileRefusal : public IOException {
public:
    /// What kind of refusal it is, for callers that treat them apart.
    enum Kind {
        MISSING,     ///< there is no file of that name (errno 2)
        DIRECTORY,   ///< a folder stands there (errno 21)
        NOT_REGULAR, ///< a FIFO, a socket, a device, a link loop: anything but a regular file or a folder
        TOO_LARGE,   ///< the file holds more than its bound
        FAILED,      ///< another error of the system: no permission, an input/output error...
    };

    /// A refusal whose message is "<path>: <why>"; `error` is the error number of the system behind it, if
    /// any.
    FileRefusal(Kind kind, const std::string& path, const std::string& why, int error = 0);

    /// `refusal` told with another message, for a stream whose messages its callers know
    /// ("Failed to open <path> with errno 2 (No such file or directory)").
    FileRefusal(const FileRefusal& refusal, const lang::Format& message);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    const std::string& why() const { return m_why; }
    /// The error number of the system that the refusal stems from (ENOENT, EISDIR, EACCES, ELOOP...), or 0
    /// when it was the file's type, size or content that was refused.
    int error() const { return m_error; }

private:
    Kind m_kind;
    std::string m_path;
    std::string m_why;
    int m_error;
};

/// "errno 2 (No such file or directory)": how a refusal states an error number of the system.
std::string errnoText(int error);

/// The refusal of the file `path` for holding more than `maxBytes` bytes: TOO_LARGE, "it is larger than
/// <maxBytes> bytes, the most read of such a file".
FileRefusal tooLargeRefusal(const std::string& path, std::size_t maxBytes);

/// The whole content of the regular file `path` (absolute, or relative to the current directory), which
/// holds at most `maxBytes` bytes. Anything else is refused from what the path names, unopened; the file is
/// opened with O_NONBLOCK; no more is taken than the size the file had when it was opened (a file that grows
/// while read is read again, and refused once it is above the bound), so that no more than `maxBytes` + 1
/// bytes are ever held.
/// @throws io::FileRefusal when it cannot be read, with the reason.
std::string readInputFile(const std::string& path, std::size_t maxBytes);

/// Opens the regular file `path`, of at most `maxBytes` bytes, for reading, as readInputFile() does before it
/// reads: for a stream that reads the file itself (io::AppDataInputStream).
/// @return the open descriptor (O_RDONLY, O_NONBLOCK, close-on-exec), which the caller closes.
/// @throws io::FileRefusal as readInputFile() does, the size judged from the file's status alone.
int openInputFile(const std::string& path, std::size_t maxBytes);

/// Checks that `path` is a regular file that readInputFile() can open and whose size is at most `maxBytes`,
/// without reading it: for a file that another reader takes in later, such as a file of the bundle or the
/// settings file before the run.
/// @throws io::FileRefusal as readInputFile() does, the size judged from the file's status alone.
void checkInputFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

/// The path of the file `name` of the application-data folder, as io::AppDataInputStream opens it:
/// "save.json" and "/save.json" name the same file.
/// @throws io::IOException when the name's ".." components lead outside the folder.
std::string appDataFilePath(const std::string& name);

} // namespace io
