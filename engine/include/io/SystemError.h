#pragma once

#include <string>

namespace io {

/// The C library's text for the error number `error` ("No such file or directory" for ENOENT); safe to call
/// from any thread.
std::string errorText(int error);

} // namespace io
