/*
 * Checks how a path is cleaned, split into drive, directory, base name and extension, joined with
 * another and shortened to its parent. Most tests run a table of inputs through io::PathName and
 * compare the resulting text. The last ones deal with the fixed store inside each object: copies
 * must point into their own, and a path too long for it must throw.
 */
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <string>

namespace {

struct Parts {
    const char* path;
    const char* drive;
    const char* directory;
    const char* basename;
    const char* extension;
};

void expectParts(const io::PathName& name, const Parts& parts) {
    EXPECT_STREQ(name.path(), parts.path);
    EXPECT_STREQ(name.drive(), parts.drive);
    EXPECT_STREQ(name.directory(), parts.directory);
    EXPECT_STREQ(name.basename(), parts.basename);
    EXPECT_STREQ(name.extension(), parts.extension);
}

TEST(PathNameTest, ParsesAndFolds) {
    struct Case {
        const char* input;
        Parts parts;
    };
    // A ".." removes the component before it, even an empty one, as in "a//../b". One with nothing
    // left to remove stays: "a/../../c" loses "a" and becomes "../c". After a leading ".." the
    // rest is kept as given, and a "." or ".." at the end is split at its last dot like a file
    // name. A one-letter drive is put in upper case, while "save:" is kept.
    const Case cases[] = {
        {"data\\sheets\\ui.json", {"data/sheets/ui.json", "", "data/sheets/", "ui", ".json"}},
        {"a/./b", {"a/b", "", "a/", "b", ""}},
        {"./a", {"a", "", "", "a", ""}},
        {"a/b/../c", {"a/c", "", "a/", "c", ""}},
        {"a/b/../../c", {"c", "", "", "c", ""}},
        {"/a/../c", {"/c", "", "/", "c", ""}},
        {"/../c", {"c", "", "", "c", ""}},
        {"../a/./b", {"../a/./b", "", "../a/./", "b", ""}},
        {"a/../../c", {"../c", "", "../", "c", ""}},
        {"a//../b", {"a/b", "", "a/", "b", ""}},
        {"a/.", {"a/.", "", "a/", "", "."}},
        {"a/..", {"a/..", "", "a/", ".", "."}},
        {"c:/x/y.tar.gz", {"C:/x/y.tar.gz", "C:", "/x/", "y.tar", ".gz"}},
        {"save:1.json", {"save:1.json", "save:", "", "1", ".json"}},
        {".profile", {".profile", "", "", "", ".profile"}},
        {"a/b/", {"a/b/", "", "a/b/", "", ""}},
        {"", {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        expectParts(io::PathName(c.input), c.parts);
    }
    expectParts(io::PathName(), {"", "", "", "", ""});
    expectParts(io::PathName(static_cast<const char*>(nullptr)), {"", "", "", "", ""});
}

TEST(PathNameTest, Joins) {
    struct Case {
        const char* base;
        const char* relative;
        const char* path;
    };
    // One slash ends up between the two parts, whichever side brings it, and a leading slash in
    // the second does not replace the base. Folding covers the joined text: "/docs/a/../../c"
    // loses "a", then "docs", and gives "/c".
    const Case cases[] = {
        {"/docs/", "/save.json", "/docs/save.json"},
        {"/docs", "save.json", "/docs/save.json"},
        {"/docs\\", "\\save.json", "/docs/save.json"},
        {"", "/x", "/x"},
        {"root", "", "root/"},
        {"/docs/", "a/../../c", "/c"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(io::PathName(c.base, c.relative).path(), c.path) << c.base << " + " << c.relative;
        EXPECT_STREQ(io::PathName(io::PathName(c.base), io::PathName(c.relative)).path(), c.path);
    }
}

TEST(PathNameTest, ParentAndFilename) {
    struct Case {
        const char* path;
        const char* parent;
    };
    // A trailing slash makes the last component a folder, so the parent of "a/b/" is "a". The
    // parent of "/x" is empty, not "/".
    const Case cases[] = {{"a/b/c.png", "a/b"}, {"a/b/", "a"}, {"file", ""}, {"/x", ""}};
    for (const Case& c : cases) {
        EXPECT_STREQ(io::PathName(c.path).parent().path(), c.parent) << c.path;
    }
    EXPECT_EQ(io::PathName("a/b/c.png").filename(), "c.png");
}

TEST(PathNameTest, CopiesPointIntoTheirOwnStore) {
    io::PathName copy;
    {
        const io::PathName original("x/y/file.txt");
        // The original is destroyed before the check, so part pointers copied as they are would
        // dangle.
        copy = original;
    }
    expectParts(copy, {"x/y/file.txt", "", "x/y/", "file", ".txt"});
    const io::PathName constructed(copy);
    // Equal offsets from the object's own address show that each path lies at the same place
    // within its own object.
    EXPECT_EQ(constructed.path() - reinterpret_cast<const char*>(&constructed),
              copy.path() - reinterpret_cast<const char*>(&copy));
}

TEST(PathNameTest, LongestPathFitsTheStoreExactly) {
    // Directory, base name and extension of 509 characters in all take 2 * 509 + 6 = 1024 bytes.
    const std::string fits = std::string(100, 'd') + "/" + std::string(404, 'b') + ".ext";
    // 100 + 1 + 404 + 4 characters.
    ASSERT_EQ(fits.size(), 509u);
    EXPECT_EQ(io::PathName(fits).path(), fits);

    // One character more needs 2 * 510 + 6 = 1026 bytes, two above the store.
    const std::string tooLong = "d" + fits;
    try {
        io::PathName name(tooLong);
        FAIL() << "no exception";
    } catch (const io::IOException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Path name buffer overflow, 1026 bytes. Initial path name was \"" + tooLong + "\".");
    }
}

TEST(PathNameTest, HugeInputsThrowWithoutTouchingMemoryOutsideTheStore) {
    // Far beyond the store, so the length has to be checked before any copying, for a single path
    // as well as for the second part of a join.
    const std::string huge(100000, 'a');
    EXPECT_THROW(io::PathName name(huge), io::IOException);
    EXPECT_THROW(io::PathName name("base", huge), io::IOException);
}

} // namespace
