#include "io/TestFiles.h"

#include <gtest/gtest.h>
#include <io/FindFile.h>
#include <unistd.h>

namespace {

using io::FindFile;
using io::test::writeFile;
using Names = std::vector<std::string>;

class FindFileTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return m_folder / name; }

    /// The matches of `pattern` below the folder, relative to it.
    Names find(const std::string& pattern, int flags) const {
        Names found;
        for (FindFile finder(at(pattern), flags); finder.more(); finder.next()) {
            found.push_back(std::string(finder.data()->path.path()).substr(m_folder.path().size() + 1));
        }
        return found;
    }

    io::test::TemporaryFolder m_folder;
};

TEST_F(FindFileTest, SearchesSubdirectoriesInReverseOfTheirWalk) {
    for (const char* name : {"A", "A/A1", "B"}) {
        ASSERT_EQ(::mkdir(at(name).c_str(), 0700), 0);
    }
    for (const char* name : {"1.txt", "2.txt", "A/a.txt", "A/A1/a1.txt", "B/b.txt", "B/b.png"}) {
        writeFile(at(name), name);
    }
    EXPECT_EQ(find("*.txt", FindFile::FLAG_RECURSIVE),
              (Names{"1.txt", "2.txt", "A/A1/a1.txt", "B/b.txt", "A/a.txt"}));
    EXPECT_EQ(find("*.txt", 0), (Names{"1.txt", "2.txt"}));
}

TEST_F(FindFileTest, DescribesEachMatch) {
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0700), 0);
    writeFile(at("file.bin"), "12345");
    FindFile finder(at("*"), 0);
    ASSERT_TRUE(finder.more());
    EXPECT_EQ(finder.data()->attributes, FindFile::ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(finder.data()->path.path(), at("dir/"));
    finder.next();
    ASSERT_TRUE(finder.more());
    EXPECT_EQ(finder.data()->attributes, FindFile::ATTRIBUTE_FILE);
    EXPECT_EQ(finder.data()->size, 5u);
    EXPECT_GT(finder.data()->time, 0);
    EXPECT_EQ(finder.data()->path.filename(), "file.bin");
    finder.next();
    EXPECT_FALSE(finder.more());
    finder.next();
    EXPECT_FALSE(finder.more());
}

TEST_F(FindFileTest, FindsNothingInAMissingDirectory) {
    FindFile finder(at("missing/*.txt"), FindFile::FLAG_RECURSIVE);
    EXPECT_FALSE(finder.more());
    finder.next();
    EXPECT_FALSE(finder.more());
}

TEST_F(FindFileTest, SearchesALinkToAnAncestorOnlyOnce) {
    ASSERT_EQ(::mkdir(at("a").c_str(), 0700), 0);
    writeFile(at("a/x.txt"), "x");
    ASSERT_EQ(::symlink("..", at("a/up").c_str()), 0);
    EXPECT_EQ(find("*.txt", FindFile::FLAG_RECURSIVE), (Names{"a/x.txt"}));
}

} // namespace
