#pragma once

#include <cstddef>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Exception.h>
#include <string>

namespace framework::detail {

/// The whole text of the script file `fileName` (a touch script or a run script: `what`), a regular file of
/// at most `maxBytes` bytes (io/ReadBounds.h), read through io::readInputFile().
/// @throws lang::Exception "Cannot read the <what> <fileName>: <why>" (io::FileRefusal::why()) when it cannot
///         be read.
inline std::string readScriptFile(const std::string& fileName, const char* what, std::size_t maxBytes) {
    try {
        return io::readInputFile(fileName, maxBytes);
    } catch (const io::FileRefusal& e) {
        throw lang::Exception(lang::Format("Cannot read the {0} {1}: {2}", what, fileName, e.why()));
    }
}

} // namespace framework::detail
