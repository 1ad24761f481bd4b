/*
 * Checks the bundle and cache file systems, which take names relative to a root, against real
 * folders on disk. The tests act by one route and look by the other: through the relative name,
 * and with plain helpers on the full path that bundle(), cache() or outside() gives. The last two
 * tests put a folder beside the roots and try to reach it: operations must throw, while yes-or-no
 * queries must answer false and log a warning.
 */
#include "io/RootsFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <io/BundleFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/CacheFileSystem.h>
#include <lang/log/OutsideText.h>
#include <support/LogCapture.h>

namespace {

using io::CacheFileSystem;
using io::test::fileExists;
using io::test::readFile;
using io::test::writeFile;

class RootFileSystemsTest : public io::test::RootsFixture {};

TEST_F(RootFileSystemsTest, DefaultCacheRootFollowsTheFirstApplicationDataRoot) {
    io::detail::setFileCachePath("");
    io::detail::setAppdataPath("/docs/");
    // The root's closing slash is not doubled in the derived path.
    EXPECT_EQ(io::detail::fileCachePath(), "/docs/Zelmar-Cache");
    // A later data root must not move the cache, so the path derived from "/docs/" still stands
    // after this call.
    io::detail::setAppdataPath("/elsewhere/");
    EXPECT_EQ(io::detail::fileCachePath(), "/docs/Zelmar-Cache");
}

TEST_F(RootFileSystemsTest, BundleQueriesLookUnderTheBundle) {
    ASSERT_EQ(::mkdir(bundle("data").c_str(), 0700), 0);
    writeFile(bundle("data/ui.json"), "{}");
    EXPECT_TRUE(io::BundleFileSystem::exists("data/ui.json"));
    // A leading slash still counts from the bundle, not from the root of the disk.
    EXPECT_TRUE(io::BundleFileSystem::isFile("/data/ui.json"));
    EXPECT_TRUE(io::BundleFileSystem::isDirectory("data"));
    EXPECT_FALSE(io::BundleFileSystem::exists("data/missing"));
}

TEST_F(RootFileSystemsTest, CreatesCacheFilesWithTheirFolders) {
    {
        // The inner block releases the stream before the file is read back, so the check does not
        // hang on when written bytes reach the disk.
        lang::Ptr<io::FileOutputStream> out = CacheFileSystem::createOutputStream("a/b/c.bin", true);
        out->write("abc", 3);
    }
    EXPECT_EQ(readFile(cache("a/b/c.bin")), "abc");
    EXPECT_EQ(io::test::permissions(cache("")), 0700u);
    EXPECT_TRUE(CacheFileSystem::isFile("a/b/c.bin"));
    EXPECT_TRUE(CacheFileSystem::isDirectory("a/b"));
    EXPECT_EQ(io::toString(*CacheFileSystem::createInputStream("a/b/c.bin")), "abc");

    // With false, the missing folders "x" and "x/y" are not made and the open itself fails. The
    // message gives the full path, not the name passed in.
    EXPECT_EQ(errorOf([] { CacheFileSystem::createOutputStream("x/y/z.bin", false); }),
              "Failed to open " + cache("x/y/z.bin") +
                  " for writing with errno 2 (No such file or directory)");
}

TEST_F(RootFileSystemsTest, ManagesCacheFolders) {
    CacheFileSystem::createDirectory("media/old", true);
    writeFile(cache("media/1.mp4"), "1");
    writeFile(cache("media/2.mp4"), "2");
    writeFile(cache("media/old/3.mp4"), "3");

    std::vector<std::string> files;
    for (const io::DirEntry& entry :
         CacheFileSystem::enumerate("media", "*.mp4", io::DirEntry::KIND_FILE, false)) {
        files.push_back(entry.path);
    }
    // Paths are relative to "media", and "old/3.mp4" is left out because the listing is not
    // recursive.
    EXPECT_EQ(files, (std::vector<std::string>{"1.mp4", "2.mp4"}));

    // The folder still holds files and a subfolder here, so remove() has to take the whole tree.
    CacheFileSystem::remove("media");
    EXPECT_FALSE(fileExists(cache("media")));
    EXPECT_TRUE(fileExists(cache("")));
}

TEST_F(RootFileSystemsTest, RefusesNamesLeadingOutOfTheirRoot) {
    ASSERT_EQ(::mkdir(outside("victim").c_str(), 0700), 0);
    writeFile(outside("victim/file"), "keep");
    CacheFileSystem::createDirectory("", false);

    // Four ways out: straight up, down into "a" and then up twice, up after a leading slash, and
    // up with a backslash as the separator.
    const std::string names[] = {"../victim", "a/../../victim", "/../victim", "..\\victim"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CacheFileSystem::remove(name), io::IOException);
        // Asking for missing folders to be made matters: a name let through would really create
        // "victim/new", which the check at the end would find.
        EXPECT_THROW(CacheFileSystem::createOutputStream(name + "/new", true), io::IOException);
        EXPECT_THROW(CacheFileSystem::createDirectory(name + "/new", true), io::IOException);
        EXPECT_THROW(CacheFileSystem::createInputStream(name + "/file"), io::IOException);
        EXPECT_THROW(CacheFileSystem::enumerate(name, "*", 3, false), io::IOException);
    }
    // The pattern can climb as well as the base, and the two count together: from "a", the first
    // ".." only returns to the root and the second leaves it.
    EXPECT_THROW(CacheFileSystem::enumerate("", "../victim/*", 3, false), io::IOException);
    EXPECT_THROW(CacheFileSystem::enumerate("a", "../../*", 3, false), io::IOException);
    // An exception alone would not show that nothing was touched before it was thrown, so the disk
    // is checked too.
    EXPECT_EQ(readFile(outside("victim/file")), "keep");
    EXPECT_FALSE(fileExists(outside("victim/new")));
}

TEST_F(RootFileSystemsTest, QueriesAnswerFalseForNamesLeadingOutOfTheirRoot) {
    // Both roots sit beside "victim": a query that left its root would answer true.
    ASSERT_EQ(::mkdir(outside("victim").c_str(), 0700), 0);
    writeFile(outside("victim/file"), "keep");
    CacheFileSystem::createDirectory("", false);

    struct Query {
        const char* what;
        std::function<bool(const std::string&)> ask;
        std::string suffix; ///< appended to the name
        // The root that the expected warning names, as a full path.
        std::string root;
    };
    // The isDirectory rows add no suffix, since "victim" itself is the folder that would answer
    // true; the other rows ask for the file in it.
    const Query queries[] = {
        {"bundle exists", io::BundleFileSystem::exists, "/file", bundle("")},
        {"bundle isFile", io::BundleFileSystem::isFile, "/file", bundle("")},
        {"bundle isDirectory", io::BundleFileSystem::isDirectory, "", bundle("")},
        {"cache isFile", CacheFileSystem::isFile, "/file", cache("")},
        {"cache isDirectory", CacheFileSystem::isDirectory, "", cache("")},
    };
    const std::string names[] = {"../victim", "a/../../victim", "/../victim", "..\\victim"};
    for (const std::string& name : names) {
        for (const Query& query : queries) {
            SCOPED_TRACE(name + " " + query.what);
            // A new capture for each query, so that the count below covers this query's warning
            // alone.
            support::LogCapture log;
            EXPECT_FALSE(query.ask(name + query.suffix));
            // Stops the test here when nothing was logged, since the lines below index the first
            // record.
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
            EXPECT_EQ(log.records[0].tag, "io");
            EXPECT_EQ(log.records[0].message, "Name \"" + lang::log::outside(name + query.suffix) +
                                                  "\" leads outside of " + query.root);
        }
        // Opening such a name still throws.
        EXPECT_THROW(io::BundleInputStream(name + "/file"), io::IOException);
        EXPECT_THROW(CacheFileSystem::createInputStream(name + "/file"), io::IOException);
    }
}

} // namespace
