#pragma once

#include <string>

/// The three folders the engine opens files under, set by the application shell at launch, before any file
/// is opened and before other threads start, each with a trailing "/":
///
/// - the bundle: the read-only shipped data, `config.lua` and `data/` (io::BundleInputStream,
///   io::BundleFileSystem);
/// - the application data: files kept across runs, such as the save file and the registry
///   (io::AppDataInputStream, io::AppDataOutputStream, io::DataFile);
/// - the file cache: downloaded content that may be thrown away (io::CacheFileSystem).
///
/// Names opened under a root stay inside it: a name whose ".." components climb above it is refused with
/// io::IOException.
namespace io::detail {

/// The bundle root; "." until set.
const std::string& bundlePath();
void setBundlePath(const std::string& path);

/// The application-data root; "." until set.
const std::string& appdataPath();
void setAppdataPath(const std::string& path);

/// The file-cache root. While it was never set, the first call stores the application-data root joined with
/// "Zelmar-Cache" and keeps returning that.
const std::string& fileCachePath();
void setFileCachePath(const std::string& path);

} // namespace io::detail
