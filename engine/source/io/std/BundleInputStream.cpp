#include "io/detail/RootedPath.h"

#include <io/BundleInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>

namespace io {

BundleInputStream::BundleInputStream(const std::string& name, ReadModeHint)
    : InputStream(
          lang::Ptr<InputStream>(new FileInputStream(detail::rootedPath(detail::bundlePath(), name)))) {}

} // namespace io
