#include "io/detail/RootedPath.h"

#include <algorithm>
#include <io/IOException.h>
#include <io/PathName.h>
#include <string_view>

namespace io::detail {

namespace {

/// Whether some ".." of `name` climbs above the folder the name starts in.
bool leavesRoot(std::string_view name) {
    int depth = 0;
    while (!name.empty()) {
        const size_t end = std::min(name.find_first_of("/\\"), name.size());
        const std::string_view component = name.substr(0, end);
        if (component == "..") {
            if (--depth < 0) {
                return true;
            }
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        name.remove_prefix(std::min(end + 1, name.size()));
    }
    return false;
}

} // namespace

std::string rootedPath(const std::string& root, const std::string& name) {
    if (leavesRoot(name)) {
        throw IOException(lang::Format("Name \"{0}\" leads outside of {1}", name, root));
    }
    const bool slash = !name.empty() && name.front() == '/';
    return PathName(root, slash ? name.substr(1) : name).path();
}

} // namespace io::detail
