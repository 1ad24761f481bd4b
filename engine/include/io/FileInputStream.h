#pragma once

#include <cstddef>
#include <cstdint>
#include <io/InputStream.h>
#include <string>

namespace io {

/// An input stream over a file of the file system, read through the C library's buffered files.
///
/// The file is opened by the constructor and closed by the destructor. toString() is the path, normalised
/// by io::PathName.
class FileInputStream : public InputStream {
public:
    /// Opens `name` (absolute, or relative to the current directory) for reading.
    /// @throws io::IOException "Failed to open <path> with errno 22" for a path that ends in a separator,
    ///         and, after logging an ERROR line under the tag "io", "Failed to open <path> with errno
    ///         <number> (<text>)" when the file cannot be opened or is a directory (errno 21).
    explicit FileInputStream(const std::string& name);
    /// Reads the file open on `descriptor`, which the stream takes over (and closes, also when the
    /// constructor throws): a file that the opener (io::openInputFile()) opened and checked to hold at most
    /// `maxBytes` bytes. Should it grow past them, the read that meets a byte past them, and available(),
    /// refuse it as the opener refuses such a file. `name` is normalised by io::PathName for toString().
    /// @throws io::IOException "Failed to open <path> with errno <number> (<text>)" when the C library
    ///         cannot take the descriptor.
    FileInputStream(const std::string& name, int descriptor, std::size_t maxBytes = SIZE_MAX);
    ~FileInputStream() override;

    /// @throws io::IOException "Failed to read <count> bytes from <path>" on a read error; the end of the
    ///         file is no error.
    /// @throws io::FileRefusal "<path>: it is larger than <maxBytes> bytes, the most read of such a file"
    ///         (TOO_LARGE) when it read a byte past the stream's bound.
    int read(void* buffer, int count) override;
    /// Moves `count` bytes forward, also past the end of the file. @return `count`.
    /// @throws io::IOException "Failed to skip <count> bytes from <path>".
    int skip(int count) override;
    /// Never throws; an unknown mode gives false.
    bool seek(int offset, SeekMode mode) override;
    /// The bytes from the position to the end: negative when the position is past the end.
    /// @throws io::IOException "Failed to seek <path>".
    /// @throws io::FileRefusal (TOO_LARGE) as read() does, when the file has grown past the stream's bound.
    int available() const override;
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
