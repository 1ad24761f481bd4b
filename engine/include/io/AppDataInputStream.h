#pragma once

#include <cstddef>
#include <io/InputStream.h>
#include <io/ReadBounds.h>
#include <string>

namespace io {

/// Reads a file of the application-data folder (io::detail::appdataPath()). "save.json" and "/save.json"
/// name the same file; toString() is the joined path. There is no search in other folders.
///
/// The file is opened through the opener (io/InputFile.h): only a regular file within its bound is opened,
/// and what is read is the file that was looked at. Every read goes to an io::FileInputStream on it, which
/// keeps to the bound: a file that grows past it after the open is refused by the read that meets a byte
/// past it, and by available(), with the opener's refusal.
///
/// ```
/// io::AppDataInputStream in("zelmar.registry", io::bounds::REGISTRY);
/// const std::string bytes = io::toString(in);
/// ```
class AppDataInputStream : public InputStream {
public:
    /// Opens `name` under the application-data root, if it is a regular file of at most `maxBytes` bytes.
    /// @throws io::IOException "Failed to open <path> with errno 22" for a name that ends in a separator, or
    ///         when the name's ".." components lead outside the root.
    /// @throws io::FileRefusal (an io::IOException) when the opener refuses the file: when the system's
    ///         open fails (a missing file, a folder, no permission), after logging "Failed to open <path>
    ///         with errno <number in 8 hex digits> (<text>)" under the tag "io" at ERROR, with the message
    ///         "Failed to open <path> with errno <number> (<text>)"; otherwise (a FIFO, a device, a link
    ///         loop, a file above `maxBytes`) with the opener's "<path>: <why>", unlogged.
    explicit AppDataInputStream(const std::string& name, std::size_t maxBytes = bounds::APP_DATA_FILE);
    ~AppDataInputStream() override;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    /// The joined path.
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
