#pragma once

#include <io/OutputStream.h>
#include <string>

namespace io {

/// An output stream into a file of the file system, written through the C library's buffered files.
///
/// The constructor creates the file, or empties an existing one; the destructor closes it (a failure to
/// write the last buffered bytes is then logged under the tag "io"). toString() is the path, normalised by
/// io::PathName.
class FileOutputStream : public OutputStream {
public:
    /// Creates or truncates `name` (absolute, or relative to the current directory).
    /// @throws io::IOException "Failed to open <path> for writing with errno <number> (<text>)".
    explicit FileOutputStream(const std::string& name);
    ~FileOutputStream() override;

    /// @throws io::IOException "Failed to write <count> bytes to <path>".
    void write(const void* data, int count) override;
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
