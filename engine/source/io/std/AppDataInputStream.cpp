#include "io/detail/RootedPath.h"

#include <io/AppDataInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>

namespace io {

AppDataInputStream::AppDataInputStream(const std::string& name, std::size_t)
    : InputStream(
          lang::Ptr<InputStream>(new FileInputStream(detail::rootedPath(detail::appdataPath(), name)))) {}

} // namespace io
