/*
 * Checks the pattern walk apart from any disk, by giving it listTree, a lister that answers from
 * the TREE map. A pattern is split into parts, each part turns the folders found so far into the
 * next level, and the lister is asked for the children.
 */
#include "io/detail/EnumRecursive.h"

#include <gtest/gtest.h>
#include <io/IOException.h>
#include <map>

namespace {

using Strings = std::vector<std::string>;

TEST(EnumRecursiveTest, SplitsPatternsIntoParts) {
    struct Case {
        const char* pattern;
        Strings parts;
    };
    // A leading or doubled slash adds no part, but a trailing one leaves an empty last part, so
    // "sub/" differs from "sub".
    const Case cases[] = {
        {"", {""}},    {"*.png", {"*.png"}},      {"a/*/c.json", {"a", "*", "c.json"}},
        {"/x", {"x"}}, {"a//b/", {"a", "b", ""}}, {"sub/", {"sub", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io::detail::getParts(c.pattern), c.parts) << c.pattern;
    }
}

/// A virtual tree, not on any file system: each folder's subfolders, and "*" as the only pattern.
const std::map<std::string, Strings> TREE = {
    {"", {"a", "b"}}, {"a", {"a/x", "a/y"}}, {"a/x", {}}, {"a/y", {}}, {"b", {"b/z"}}, {"b/z", {}},
};

// The root and the pattern are ignored. A folder missing from TREE lists nothing.
void listTree(const std::string&, const std::string& directory, const std::string&, int kinds,
              std::vector<io::DirEntry>& out) {
    const auto folder = TREE.find(directory);
    if (folder != TREE.end() && (kinds & io::DirEntry::KIND_DIRECTORY)) {
        for (const std::string& child : folder->second) {
            out.push_back({child, io::DirEntry::KIND_DIRECTORY});
        }
    }
}

TEST(EnumRecursiveTest, WalksAnyListersTree) {
    std::list<std::string> below;
    io::detail::findRecursiveSubdirs(listTree, "virtual", "", below);
    // Each folder comes before its own subfolders, and the starting folder is not in the result.
    EXPECT_EQ(Strings(below.begin(), below.end()), (Strings{"a", "a/x", "a/y", "b", "b/z"}));

    std::vector<io::DirEntry> found;
    // The first "*" gives "a" and "b", which are only steps on the way; just the matches of the
    // last part are reported.
    io::detail::enumerate(listTree, "virtual", "*/*", io::DirEntry::KIND_DIRECTORY, false, found);
    Strings paths;
    for (const io::DirEntry& entry : found) {
        paths.push_back(entry.path);
    }
    EXPECT_EQ(paths, (Strings{"a/x", "a/y", "b/z"}));
}

TEST(EnumRecursiveTest, ExpandsOneComponentInPlace) {
    std::list<std::string> directories{"", "b", "end"};
    auto position = directories.begin();
    io::detail::expandPathComponent(listTree, "virtual", directories, position, "*");
    // The entry "" was replaced by its children "a" and "b", and the position moved on to the "b"
    // that was already there.
    EXPECT_EQ(*position, "b");
    io::detail::expandPathComponent(listTree, "virtual", directories, position, "fixed");
    EXPECT_EQ(*position, "end");
    // A part without a wildcard is simply appended: "b/fixed" appears although TREE has no such
    // folder.
    EXPECT_EQ(Strings(directories.begin(), directories.end()), (Strings{"a", "b", "b/fixed", "end"}));
}

} // namespace
