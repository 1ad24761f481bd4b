#pragma once

#include <optional>
#include <string>

namespace io::detail {

/// The path of `name` under `root`: one leading "/" of the name is dropped, then root and name are joined
/// with io::PathName (which drops one more leading separator, inserts "/" and folds "." and "..").
/// @throws io::IOException if the name's ".." components climb above the root ("a/../../c", "/../c"), so
///         that a name from outside input never reaches a file outside its root.
std::string rootedPath(const std::string& root, const std::string& name);

/// rootedPath for the yes-or-no queries: a name that climbs above the root gives no path, after a WARNING
/// under the tag "io", so that the query answers false instead of throwing.
std::optional<std::string> rootedQueryPath(const std::string& root, const std::string& name);

} // namespace io::detail
