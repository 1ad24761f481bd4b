#pragma once

#include <string>

namespace io::detail {

/// Replaces the file at `path` (absolute) with `bytes` as io::AppDataOutputStream does: through
/// "<path>.tmp", flushed to the storage device and renamed over it, or not at all.
/// @throws io::IOException as io::AppDataOutputStream's constructor and close() do.
void replaceFile(const std::string& path, const std::string& bytes);

} // namespace io::detail
