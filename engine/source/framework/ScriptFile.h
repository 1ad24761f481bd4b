#pragma once

#include <cerrno>
#include <cstdio>
#include <io/SystemError.h>
#include <lang/Exception.h>
#include <string>

namespace framework::detail {

/// The whole text of the script file `fileName` (a touch script or a run script: `what`).
/// @throws lang::Exception "Cannot read the <what> <fileName>: errno <n> (<text>)" when it cannot be read.
inline std::string readScriptFile(const std::string& fileName, const char* what) {
    std::string text;
    std::FILE* file = std::fopen(fileName.c_str(), "rbe");
    int error = file ? 0 : errno;
    if (file) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            text.append(buffer, got);
        }
        // A folder opens, but reading it fails with EISDIR.
        error = std::ferror(file) ? errno : 0;
        std::fclose(file);
    }
    if (error != 0) {
        throw lang::Exception(lang::Format("Cannot read the {0} {1}: errno {2} ({3})", what, fileName, error,
                                           io::errorText(error)));
    }
    return text;
}

} // namespace framework::detail
