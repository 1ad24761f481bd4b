#pragma once

#include <io/OutputStream.h>
#include <string>

namespace io {

namespace detail {
void replaceFile(const std::string& path, const std::string& bytes);
} // namespace detail

/// Writes a new version of a file of the application-data folder (io::detail::appdataPath()), replacing the
/// old one only when the new one is complete.
///
/// The bytes go to "<path>.tmp" (created with mode 0600). When the stream is destroyed after writing ended
/// normally, the temporary file is flushed to the storage device, closed and renamed over the target, and
/// the folder is flushed too; until then readers see the previous version. When a write failed, when the
/// flush, close or rename fails, or when the stream is destroyed while an exception unwinds, the previous
/// version stays as it was and the temporary file is removed; such failures at destruction are logged under
/// the tag "io".
///
/// ```
/// {
///     io::AppDataOutputStream out("save.json");
///     out.write(text.data(), int(text.size()));
/// } // save.json now holds `text`
/// ```
///
/// The folder must exist. Two writers of one name are not coordinated here. toString() is the target path.
/// A data file kept unread in this run (io::DataFile::KEPT) is never written: what it holds could not be
/// read, and a new version would lose it.
class AppDataOutputStream : public OutputStream {
public:
    /// Starts a new version of `name` under the application-data root.
    /// @throws io::IOException "Failed to open <path> for writing, with errno <number> (<text>)" when the
    ///         temporary file cannot be created, or when the name's ".." components lead outside the root;
    ///         "<path> is kept unread in this run, so it is not written" for a file io::DataFile kept.
    explicit AppDataOutputStream(const std::string& name);
    /// Commits the new version or, after a failure or during unwinding, drops it; nothing after close().
    ~AppDataOutputStream() override;

    /// Commits the new version now, for a caller that must know it was saved. Nothing after an earlier
    /// close(). Writing after it throws.
    /// @throws io::IOException "Failed to save <path> with errno <number> (<text>)" when a write failed
    ///         before, or the flush, close or rename fails; the previous version then stays as it was.
    void close();

    /// @throws io::IOException "Failed to write <count> bytes to <path>"; the new version is then dropped.
    void write(const void* data, int count) override;
    std::string toString() const override;

private:
    friend void detail::replaceFile(const std::string& path, const std::string& bytes);

    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
