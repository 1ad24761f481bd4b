#pragma once

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace nimbl::analytics {

/// A file of the application-data folder, or bytes already read, held whole in memory as the
/// protocol-buffer runtime's copying input stream. The event store is read through it, over the bytes that
/// io::DataFile read (EventDispatcher::readStore()):
///
/// ```
/// nimbl::analytics::StringInputStream file(new io::ByteArrayInputStream(bytes.data(), size));
/// google::protobuf::io::CopyingInputStreamAdaptor adaptor(&file);
/// google::protobuf::io::GzipInputStream gzip(&adaptor, google::protobuf::io::GzipInputStream::AUTO);
/// ```
class StringInputStream : public google::protobuf::io::CopyingInputStream {
public:
    /// Reads all of the application-data file `name` (io::AppDataInputStream, within
    /// io::bounds::ANALYTICS_STORE).
    /// @throws io::IOException when it cannot be opened or read (a missing file among others).
    explicit StringInputStream(const std::string& name);

    /// Reads `bytes` from where it stands to its end; `bytes` must not be null.
    explicit StringInputStream(lang::Ptr<io::ByteArrayInputStream> bytes);

    ~StringInputStream() override;

    StringInputStream(const StringInputStream&) = delete;
    StringInputStream& operator=(const StringInputStream&) = delete;

    /// Up to `size` bytes into `buffer`: the number copied, 0 at the end.
    int Read(void* buffer, int size) override;

    /// Skips up to `count` bytes: the number skipped, fewer than `count` only at the end.
    int Skip(int count) override;

private:
    lang::Ptr<io::ByteArrayInputStream> m_bytes;
};

} // namespace nimbl::analytics
