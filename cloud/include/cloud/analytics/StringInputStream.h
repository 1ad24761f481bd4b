#pragma once

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace nimbl::analytics {

/// A file of the application-data folder, read whole into memory, as the protocol-buffer runtime's copying
/// input stream (wrap it in a google::protobuf::io::CopyingInputStreamAdaptor).
class StringInputStream : public google::protobuf::io::CopyingInputStream {
public:
    /// Reads all of the application-data file `name` (io::readAppDataFile, within
    /// io::bounds::ANALYTICS_STORE).
    /// @throws io::IOException when it cannot be opened or read. A file that is no store of this program (a
    ///         FIFO, a device, a file above the bound) is first set aside (io::setAside): the message then
    ///         ends in "; moved to <path>".
    explicit StringInputStream(const std::string& name);
    ~StringInputStream() override;

    /// Up to `size` bytes into `buffer`; 0 at the end.
    int Read(void* buffer, int size) override;

    /// Skips up to `count` bytes; returns how many were skipped.
    int Skip(int count) override;

    /// The number of bytes read from the file.
    int size() const;

private:
    lang::Ptr<io::ByteArrayInputStream> m_bytes;
    int m_size;
};

} // namespace nimbl::analytics
