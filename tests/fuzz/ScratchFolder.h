// The fuzz targets' files: each run makes one folder under the system's temporary directory, writes its
// inputs there and removes it when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace fuzz {

/// The folder of this run, made by `makeScratchFolder`; empty until then.
inline std::filesystem::path& scratchFolder() {
    static std::filesystem::path folder;
    return folder;
}

/// Makes the run's folder, named after `prefix` and unique, and removes it at exit. Aborts when the folder
/// cannot be made: a fuzz run without its files would test nothing.
inline const std::filesystem::path& makeScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    scratchFolder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder(), ignored);
    });
    return scratchFolder();
}

/// Writes `size` bytes as the file `name` of the run's folder, replacing it; aborts when that fails.
inline void writeScratchFile(const std::string& name, const void* data, std::size_t size) {
    std::ofstream file(scratchFolder() / name, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file)
        std::abort();
}

inline void writeScratchFile(const std::string& name, const std::string& content) {
    writeScratchFile(name, content.data(), content.size());
}

/// The whole content of the file at `path`; empty when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace fuzz
