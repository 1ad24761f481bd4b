#pragma once

#include <io/InputStream.h>
#include <string>

namespace io {

/// Reads a file of the application bundle (io::detail::bundlePath()): shipped data, scripts, `config.lua`.
/// toString() is the joined path. Every read goes to an io::FileInputStream on the file.
class BundleInputStream : public InputStream {
public:
    /// How the caller means to read; the stream reads every file the same way.
    enum ReadModeHint { READMODE_DEFAULT = 0 };

    /// Opens `name` under the bundle root.
    /// @throws io::IOException as io::FileInputStream does, or when the name's ".." components lead outside
    ///         the root.
    explicit BundleInputStream(const std::string& name, ReadModeHint hint = READMODE_DEFAULT);
    ~BundleInputStream() override;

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
