#pragma once

#include <lang/Exception.h>

namespace io {

/// The exception of every failure of the io library: opening, reading, writing and querying files, malformed
/// stream contents and path names that do not fit.
///
/// Its message names the path or stream, and for failures of the C library the error number and its text:
/// "Failed to open /data/save.json with errno 2 (No such file or directory)".
class IOException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

} // namespace io
