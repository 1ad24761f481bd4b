/*
 * Tests how editor paths are read from text and written back. A table of cases runs extract on a
 * fresh path and compares its result, the elements collected and, on success, the position where
 * it stopped. Further tests check that toString restores the text and that the two single-element
 * readers leave the position where a caller would expect it after a failure.
 */
#include <editor/Path.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using editor::Path;

struct PathCase {
    const char* text;
    bool read;
    /// The elements read, subscripts written in brackets.
    std::vector<std::string> elements;
    /// Where reading stopped: Path::END at the end of the text.
    unsigned long position;
};

/// Shows the case as its text in test output.
void PrintTo(const PathCase& example, std::ostream* out) {
    *out << '"' << example.text << '"';
}

class PathTableTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathTableTest, ReadsTheElements) {
    const PathCase& example = GetParam();
    Path path;
    unsigned long position = 0;
    EXPECT_EQ(path.extract(example.text, position), example.read);
    std::vector<std::string> elements;
    for (const Path::Folder& folder : path) {
        elements.push_back(folder.kind == Path::Folder::SUBSCRIPT ? "[" + folder.name.text() + "]"
                                                                   : folder.name.text());
    }
    // Compared after failures too: elements read before the error stay in the path, so "a..b"
    // fails but still leaves "a".
    EXPECT_EQ(elements, example.elements);
    // The position is checked on success alone, so the 0 in the failing rows is never compared.
    if (example.read) {
        EXPECT_EQ(position, example.position);
    }
}

constexpr unsigned long END = Path::END;

// END is reported when the last element is a name. After a closing bracket the position is the
// index that follows it, even at the end of the text: both "a[0]" and "a[0]x" give 4. Text after a
// subscript that starts no new element is left unread and is no failure. Spaces may stand inside a
// name but not begin one.
INSTANTIATE_TEST_SUITE_P(
    Texts, PathTableTest,
    testing::Values(PathCase{"a.b[0].c", true, {"a", "b", "[0]", "c"}, END},
                    PathCase{"lang::Property<float>", true, {"lang::Property<float>"}, END},
                    PathCase{"a b", true, {"a b"}, END},
                    PathCase{"editor.types.ecs::Sprite.name", true,
                             {"editor", "types", "ecs::Sprite", "name"}, END},
                    PathCase{"[2].x", true, {"[2]", "x"}, END},
                    PathCase{"a[0]x", true, {"a", "[0]"}, 4},
                    PathCase{"a[0]", true, {"a", "[0]"}, 4},
                    PathCase{"a..b", false, {"a"}, 0},
                    PathCase{".a", false, {}, 0},
                    PathCase{"a. ", false, {"a"}, 0},
                    PathCase{" a", false, {}, 0},
                    PathCase{"a[]", false, {"a"}, 0},
                    PathCase{"a[0", false, {"a"}, 0},
                    PathCase{"a=b", false, {}, 0},
                    PathCase{"", false, {}, 0}));

TEST(PathTest, WritesBackWhatItRead) {
    for (const char* text : {"a.b[0].c", "[2].x", "editor.types.ecs::Sprite.name", "a b[x y]"}) {
        Path path;
        unsigned long position = 0;
        ASSERT_TRUE(path.extract(text, position)) << text;
        EXPECT_EQ(path.toString(), text);
    }
}

TEST(PathTest, AFailedIdentifierLeavesThePositionAndAppendsNothing) {
    Path path;
    // Index 1 is the "=", which cannot begin an identifier, so the run is empty and the "x" before
    // it plays no part.
    unsigned long position = 1;
    EXPECT_FALSE(path.extractIdentifier("x=y", position));
    EXPECT_EQ(position, 1u);
    EXPECT_TRUE(path.empty());
}

TEST(PathTest, AFailedSubscriptStopsWhereItsRunStopped) {
    Path path;
    // Reading starts just after the "[". The run "0" ends at 3, where ")" stands instead of "]";
    // in the second text it reaches the end, so the position becomes END. Unlike a failed
    // identifier, a failed subscript moves the position.
    unsigned long position = 2;
    EXPECT_FALSE(path.extractSubscription("a[0)", position));
    EXPECT_EQ(position, 3u);
    position = 2;
    EXPECT_FALSE(path.extractSubscription("a[0", position));
    EXPECT_EQ(position, Path::END);
}

} // namespace
