/*
 * Joins names to a root folder once a count of their components shows that no ".." climbs above
 * it. Both entry points share that check and the join, and differ only in how they refuse: one
 * throws, the other logs a warning and returns no path. The check works on the text alone, without
 * looking at the disk.
 */
#include "io/detail/RootedPath.h"

#include <algorithm>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <string_view>

namespace io::detail {

namespace {

/// Whether some ".." of `name` climbs above the folder the name starts in.
bool leavesRoot(std::string_view name) {
    // Folders entered so far: "a/../../c" goes 1, 0, -1 and is refused, while "a/../c" ends at 1.
    // Empty components and "." leave it unchanged.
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
        // The last component has no separator after it, so the step is capped at what is left.
        name.remove_prefix(std::min(end + 1, name.size()));
    }
    return false;
}

lang::Format outsideMessage(const std::string& root, const std::string& name) {
    return lang::Format("Name \"{0}\" leads outside of {1}", lang::log::outside(name), root);
}

std::string joined(const std::string& root, const std::string& name) {
    const bool slash = !name.empty() && name.front() == '/';
    return PathName(root, slash ? name.substr(1) : name).path();
}

} // namespace

std::string rootedPath(const std::string& root, const std::string& name) {
    if (leavesRoot(name)) {
        throw IOException(outsideMessage(root, name));
    }
    return joined(root, name);
}

std::optional<std::string> rootedQueryPath(const std::string& root, const std::string& name) {
    if (leavesRoot(name)) {
        lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING, "%s",
                       outsideMessage(root, name).format().c_str());
        return std::nullopt;
    }
    return joined(root, name);
}

} // namespace io::detail
