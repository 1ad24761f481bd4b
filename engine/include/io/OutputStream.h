#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace io {

/// A reference-counted sink of bytes, normally held through lang::Ptr.
///
/// The base class forwards every operation to a wrapped stream; a sink (a file) wraps nothing and overrides
/// every operation. A stream is used by one thread at a time.
class OutputStream : public lang::Object {
public:
    /// Wraps a shared stream and keeps it alive. Sinks pass an empty pointer and override every operation.
    explicit OutputStream(lang::Ptr<OutputStream> stream);

    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    /// The wrapped stream (null for a sink).
    OutputStream* getEmbeddedStream() const;

    /// Writes `count` bytes of `data`; a count of 0 or less writes nothing.
    /// @throws io::IOException if not every byte could be written.
    virtual void write(const void* data, int count);

    /// The name of the stream for messages: a file's path.
    virtual std::string toString() const;

private:
    lang::Ptr<OutputStream> m_wrapped;
};

} // namespace io
