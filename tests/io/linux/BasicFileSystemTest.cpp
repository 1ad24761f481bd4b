/*
 * Runs BasicFileSystem on full paths inside a real temporary folder: telling files from
 * directories, creating, removing and enumerating. A test builds its tree with the fixture's
 * helpers and symbolic links, calls one operation, then compares the disk, the listing or the
 * exact error text with what it expects. Links and permissions are real, so the errno values in
 * the messages come from the system.
 */
#include "io/TestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <io/BasicFileSystem.h>
#include <io/IOException.h>
#include <support/AnotherUser.h>
#include <unistd.h>

namespace {

using io::BasicFileSystem;
using io::DirEntry;
using io::test::fileExists;
using io::test::writeFile;

class BasicFileSystemTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return m_folder / name; }

    // Makes the folders in the order given and no ancestors, so a parent must stand before its
    // child, as in {"a", "a/b"}. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    void makeFolders(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            ASSERT_EQ(::mkdir(at(name).c_str(), 0700), 0) << name;
        }
    }

    // Writes each file with its own name as content. The folders must exist already, so
    // makeFolders() comes first.
    void makeFiles(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            writeFile(at(name), name);
        }
    }

    /// The entries as "path:kind" texts, in the order found.
    std::vector<std::string> enumerate(const std::string& pattern, int kinds, bool recursive) const {
        // Joining path and kind lets one comparison check names, kinds and order together. A file
        // ends in ":1" and a directory in ":2".
        std::vector<std::string> found;
        for (const DirEntry& entry : BasicFileSystem::enumerate(m_folder.path(), pattern, kinds, recursive)) {
            found.push_back(entry.path + ":" + std::to_string(entry.kind));
        }
        return found;
    }

    // Gives the message of the IOException that `action` throws. Without one it gives "no
    // exception", so a missing error shows up as a plain text mismatch; an exception of another
    // type passes through and fails the test.
    static std::string errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const io::IOException& e) {
            return e.what();
        }
        return "no exception";
    }

    // The test framework builds a new fixture object for each test, so each has a folder of its
    // own.
    io::test::TemporaryFolder m_folder;
};

using Names = std::vector<std::string>;

TEST_F(BasicFileSystemTest, TellsFilesFromDirectories) {
    makeFolders({"dir"});
    makeFiles({"file.txt"});
    ASSERT_EQ(::symlink(at("missing").c_str(), at("dangling").c_str()), 0);

    EXPECT_TRUE(BasicFileSystem::exists(at("dir")));
    // The link itself is there, but exists() follows it to a target that is not.
    EXPECT_FALSE(BasicFileSystem::exists(at("dangling")));
    EXPECT_TRUE(BasicFileSystem::isFile(at("file.txt")));
    EXPECT_FALSE(BasicFileSystem::isFile(at("dir")));
    EXPECT_FALSE(BasicFileSystem::isFile(at("missing")));
    EXPECT_TRUE(BasicFileSystem::isDirectory(at("dir")));
    EXPECT_FALSE(BasicFileSystem::isDirectory(at("file.txt")));
    EXPECT_FALSE(BasicFileSystem::isDirectory(at("missing")));
    // A missing name is a plain false, but a path that runs through a file is an error, so callers
    // of these queries must be ready for an exception.
    EXPECT_EQ(errorOf([&] { BasicFileSystem::isFile(at("file.txt/x")); }),
              "Failed to check if " + at("file.txt/x") + " is a file with errno 20 (Not a directory)");
    EXPECT_EQ(errorOf([&] { BasicFileSystem::isDirectory(at("file.txt/x")); }),
              "Failed to check if " + at("file.txt/x") + " is a directory with errno 20 (Not a directory)");
}

TEST_F(BasicFileSystemTest, CreatesPrivateDirectoriesWithTheirAncestors) {
    BasicFileSystem::createDirectory(at("a/b/c"), true);
    // The mode is checked on every level, since the ancestors made on the way must be as private
    // as the last folder.
    for (const char* name : {"a", "a/b", "a/b/c"}) {
        EXPECT_TRUE(BasicFileSystem::isDirectory(at(name))) << name;
        EXPECT_EQ(io::test::permissions(at(name)), 0700u) << name;
    }
    BasicFileSystem::createDirectory(at("a/b/c"), false); // existing: no error
    BasicFileSystem::createDirectory(at("a/b/c/"), true);
}

TEST_F(BasicFileSystemTest, ReportsDirectoriesItCannotCreate) {
    makeFiles({"file"});
    EXPECT_EQ(errorOf([&] { BasicFileSystem::createDirectory(at("x/y"), false); }),
              "Failed to create directory " + at("x/y") + " with errno 2 (No such file or directory)");
    EXPECT_FALSE(fileExists(at("x")));

    // A file in the way is a failure, whether it is the directory itself or one of its ancestors.
    EXPECT_EQ(errorOf([&] { BasicFileSystem::createDirectory(at("file"), false); }),
              "Failed to create directory " + at("file") + " with errno 17 (File exists)");
    // The message names "file", the ancestor in the way, and not the "file/sub" that was asked
    // for.
    EXPECT_EQ(errorOf([&] { BasicFileSystem::createDirectory(at("file/sub"), true); }),
              "Failed to create directory " + at("file") + " with errno 17 (File exists)");
    EXPECT_TRUE(BasicFileSystem::isFile(at("file")));
}

TEST_F(BasicFileSystemTest, RemovesFilesTreesAndLinks) {
    makeFolders({"tree", "tree/sub", "target"});
    makeFiles({"tree/a", "tree/sub/b", "target/kept", "file"});
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    // One link is removed by its own name and this one is met inside a tree. In both cases the
    // link must go and "target/kept" must stay, which shows that neither was followed.
    ASSERT_EQ(::symlink(at("target").c_str(), at("tree/link").c_str()), 0);

    BasicFileSystem::remove(at("file"));
    BasicFileSystem::remove(at("tree"));
    BasicFileSystem::remove(at("link"));
    EXPECT_FALSE(fileExists(at("file")));
    EXPECT_FALSE(fileExists(at("tree")));
    EXPECT_FALSE(fileExists(at("link")));
    EXPECT_TRUE(fileExists(at("target/kept")));

    EXPECT_EQ(errorOf([&] { BasicFileSystem::remove(at("missing")); }),
              "Failed to remove " + at("missing") + " with errno 2 (No such file or directory)");
}

TEST_F(BasicFileSystemTest, ReportsATreeItCannotRemove) {
    makeFolders({"tree", "tree/locked"});
    makeFiles({"tree/locked/file"});
    ::chmod(m_folder.path().c_str(), 0777);
    ::chmod(at("tree").c_str(), 0777);
    ::chmod(at("tree/locked").c_str(), 0555);
    // Permissions bind only a user other than the super-user, which the child process becomes when needed.
    // The child is a fork of this test, never a new run of it, which would make a folder of its own and
    // leave it behind.
    EXPECT_EQ(support::asAnotherUser([&] {
                  // Mode 0555 on "locked" lets the child list the folder but not unlink what is in
                  // it, while the outer folders are open to it. The error names the tree passed to
                  // remove(), not the entry that failed.
                  const std::string error = errorOf([&] { BasicFileSystem::remove(at("tree")); });
                  // The child hands back a single text, so a lost file is reported by a prefix
                  // that spoils the comparison even when the error is the right one.
                  return fileExists(at("tree/locked/file")) ? error : "the file went: " + error;
              }),
              "Failed to remove " + at("tree") + " with errno 13 (Permission denied)");
    ::chmod(at("tree/locked").c_str(), 0700);
}

TEST_F(BasicFileSystemTest, EnumeratesFilesRecursivelyInDepthFirstOrder) {
    makeFolders({"a", "a/b", "c", ".hidden"});
    makeFiles({"top.png", "a/x.png", "a/b/y.png", "c/z.png", "c/z.txt", ".secret.png", ".hidden/h.png",
               "a/.dot.png"});
    // A folder's own files come before those of its subfolders, so "a/x.png" precedes "a/b/y.png".
    // Names that begin with a dot are skipped, and a hidden folder is not entered.
    EXPECT_EQ(enumerate("*.png", DirEntry::KIND_FILE, true),
              (Names{"top.png:1", "a/x.png:1", "a/b/y.png:1", "c/z.png:1"}));
    EXPECT_EQ(enumerate("*.png", DirEntry::KIND_FILE, false), (Names{"top.png:1"}));
}

TEST_F(BasicFileSystemTest, EnumeratesWhatThePatternNames) {
    makeFolders({"a", "b", "sub", "sub/inner"});
    makeFiles({"a/config.json", "b/other.json", "sub/one", "file"});
    // Files and directories are sorted together by name: "file" falls between "b" and "sub".
    EXPECT_EQ(enumerate("", DirEntry::KIND_FILE | DirEntry::KIND_DIRECTORY, false),
              (Names{"a:2", "b:2", "file:1", "sub:2"}));
    // A folder's bare name lists its content with paths relative to that folder; with a closing
    // slash, the paths keep "sub/" in front.
    EXPECT_EQ(enumerate("sub", 3, false), (Names{"inner:2", "one:1"}));
    EXPECT_EQ(enumerate("sub/", 3, false), (Names{"sub/inner:2", "sub/one:1"}));
    // An asterisk may stand for a folder too: "b" fits it but holds no such file, so it adds
    // nothing.
    EXPECT_EQ(enumerate("*/config.json", DirEntry::KIND_FILE, false), (Names{"a/config.json:1"}));
    EXPECT_EQ(enumerate("*", DirEntry::KIND_DIRECTORY, false), (Names{"a:2", "b:2", "sub:2"}));
    EXPECT_EQ(enumerate("file", 3, false), (Names{"file:1"}));
    // A name that is not there gives an empty list and no error, unlike remove().
    EXPECT_EQ(enumerate("missing", 3, false), Names{});
    EXPECT_EQ(enumerate("*", 0, false), Names{});
}

TEST_F(BasicFileSystemTest, RefusesABaseWithAsterisks) {
    // Asterisks have a meaning in the pattern only, so one in the base is refused outright.
    EXPECT_EQ(errorOf([&] { BasicFileSystem::enumerate(at("*"), "*", 3, false); }),
              "base directory must not contain asterisks");
}

TEST_F(BasicFileSystemTest, WalksALinkToAnAncestorOnlyOnce) {
    makeFolders({"a", "a/b"});
    makeFiles({"a/x.png", "a/b/y.png"});
    ASSERT_EQ(::symlink("..", at("a/b/up").c_str()), 0);                    // back to a
    ASSERT_EQ(::symlink(m_folder.path().c_str(), at("a/root").c_str()), 0); // back to the base
    ASSERT_EQ(::symlink("../a", at("a/b/again").c_str()), 0);               // a again, by another name

    // Following "up" would list "a/x.png" again as "a/b/up/x.png", and then again one level deeper
    // without end. Each file must appear once, under the path that uses no link.
    EXPECT_EQ(enumerate("*.png", DirEntry::KIND_FILE, true), (Names{"a/x.png:1", "a/b/y.png:1"}));
}

} // namespace
