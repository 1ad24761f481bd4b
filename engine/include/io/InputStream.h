#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace io {

/// A reference-counted source of bytes, normally held through lang::Ptr.
///
/// The base class forwards every operation to a wrapped stream, so a filter overrides only what it changes;
/// a source (a file, a memory buffer) wraps nothing and overrides every operation. The wrapped stream is
/// either shared (kept alive by this stream) or borrowed (owned elsewhere and outliving this stream):
///
/// ```
/// io::FileInputStream file("level.bin");
/// io::DataInputStream in(file);     // borrows `file`
/// int version = in.readInt();       // big-endian
/// ```
///
/// A stream is used by one thread at a time. Counts are never negative.
class InputStream : public lang::Object {
public:
    /// The origin of a seek; the values are the C library's SEEK_SET, SEEK_CUR and SEEK_END.
    enum SeekMode {
        SEEKMODE_BEGIN = 0,   ///< from the start
        SEEKMODE_CURRENT = 1, ///< from the current position
        SEEKMODE_END = 2,     ///< from the end
    };

    /// Wraps a borrowed stream; the caller keeps `stream` alive for this stream's lifetime.
    explicit InputStream(InputStream& stream);

    /// Wraps a shared stream and keeps it alive. Sources pass an empty pointer and override every operation.
    explicit InputStream(lang::Ptr<InputStream> stream);

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    /// The wrapped stream: the borrowed one, or else the shared one (null for a source).
    InputStream* getEmbeddedStream() const;

    /// Copies up to `count` bytes into `buffer`.
    /// @return the bytes copied: fewer than `count` near the end, 0 at the end.
    /// @throws io::IOException if the underlying source fails.
    virtual int read(void* buffer, int count);

    /// Moves up to `count` bytes forward. @return the bytes skipped.
    virtual int skip(int count);

    /// Sets the position to `offset` from the origin `mode`. @return true when the position was set.
    virtual bool seek(int offset, SeekMode mode);

    /// The bytes left; a value below 0 means the stream cannot tell.
    virtual int available() const;

    /// The name of the stream for messages: a file's path, a buffer's name.
    virtual std::string toString() const;

private:
    lang::Ptr<InputStream> m_shared;
    InputStream* m_borrowed;
};

/// The rest of `stream`. When the stream tells its size, one read fetches it and the vector holds what that
/// read returned; otherwise the stream is read in 1024-byte steps until a read returns less than asked.
/// @throws io::IOException if the stream fails.
std::vector<unsigned char> toVector(InputStream& stream);

/// The bytes of toVector() as a string, unchanged and without a terminator added.
/// @throws io::IOException if the stream fails.
std::string toString(InputStream& stream);

} // namespace io
