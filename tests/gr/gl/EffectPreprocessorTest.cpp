/*
 * Tests the text stage of effect loading, from reading a file and expanding its #include
 * directives to splitting text into tokens. The fixture's cases write small files with put(), run
 * GL_EffectParser::loadAndPreProcess() on them and compare the outcome, in most cases the whole
 * text or the whole exception message. Paths made with outside() check files that do not belong to
 * the bundle. The search and tokenizer cases at the end need no files and hand string literals
 * straight to findIncludeFilename() and tokenize().
 */
#include "gr/gl/EffectBundle.h"
#include "support/ExceptionMessage.h"

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_EffectParser.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/ReadBounds.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using gr::gles2::GL_EffectParser;

namespace {

class EffectPreprocessorTest : public gr::test::EffectBundle {
protected:
    /// loadAndPreProcess() of `path` as a string, the final NUL included.
    static std::string load(const std::string& path, const std::vector<std::string>& lines = {}) {
        std::vector<char> text;
        GL_EffectParser::loadAndPreProcess(path, lines, text);
        // Built from the iterator range, so that NUL bytes stay in the string. Going through a C
        // string would drop the final one, which the tests compare and count.
        return std::string(text.begin(), text.end());
    }

    // Takes the message of a GraphicsException only. The tests that expect an IOException call
    // messageOf() with that type themselves.
    static std::string loadError(const std::string& path) {
        return support::messageOf<gr::GraphicsException>([&] { load(path); });
    }
};

TEST_F(EffectPreprocessorTest, PutsLinesInFrontOfTheFileBytes) {
    put("a.vert", "void main() {}\n");
    // The NUL is appended as a char, because a std::string made from a literal stops at the first
    // NUL.
    EXPECT_EQ(load("a.vert", {"#define A", "#define B"}),
              std::string("#define A\n#define B\nvoid main() {}\n") + '\0');
    EXPECT_EQ(load("a.vert"), std::string("void main() {}\n") + '\0');
}

// An expansion replaces everything from the '#' to the end of the line and leaves the line break
// itself, "\r\n" included. The search goes by characters, not by words or comments, so
// "x#includey" matches as well and keeps its "x".
TEST_F(EffectPreprocessorTest, ExpandsIncludes) {
    struct Case {
        const char* name;
        const char* main;
        const char* expanded;
    };
    const Case cases[] = {
        {"own line", "a\n#include \"inc.glsl\"\nc", "a\nINC\nc"},
        {"last line without a break", "a\n#include \"inc.glsl\"", "a\nINC"},
        {"carriage return ends the line", "#include \"inc.glsl\"\r\nc", "INC\r\nc"},
        {"rest of the line is replaced", "#include \"inc.glsl\" trailing words\nc", "INC\nc"},
        {"inside a comment", "// #include \"inc.glsl\"\n", "// INC\n"},
        {"inside a longer word", "x#includey \"inc.glsl\"\n", "xINC\n"},
        {"name kept as written", "#include \" inc.glsl\"\n", "\n"},
        {"included text is expanded too", "#include \"outer.glsl\"\n", "<INC\n"},
        {"two different names", "#include \"inc.glsl\"\n#include \"outer2.glsl\"\n", "INC\n[X]\n"},
    };
    put("fx/inc.glsl", "INC");
    put("fx/ inc.glsl", "");
    // The '>' stands on the directive's line after the closing quote, so it is replaced with the
    // rest of the line: the case that includes this file expects "<INC" and no '>'.
    put("fx/outer.glsl", "<#include \"inc.glsl\">");
    put("fx/outer2.glsl", "[X]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only main.fx changes from case to case; the files it can include are written once,
        // before the loop.
        put("fx/main.fx", c.main);
        EXPECT_EQ(load("fx/main.fx"), std::string(c.expanded) + '\0');
    }
}

// Both directories hold a c.glsl with different text, so the result tells which one was read. The
// include written in fx/sub/b.glsl is looked up in fx/, the directory of the file being loaded,
// and not in fx/sub/.
TEST_F(EffectPreprocessorTest, NestedIncludesResolveAgainstTheExpandedFilesDirectory) {
    put("fx/main.fx", "#include \"sub/b.glsl\"\n");
    put("fx/sub/b.glsl", "b:#include \"c.glsl\"");
    put("fx/c.glsl", "top-level c");
    put("fx/sub/c.glsl", "c beside b");
    EXPECT_EQ(load("fx/main.fx"), std::string("b:top-level c\n") + '\0');
}

// A second include of one file is refused as cyclic even where no cycle exists, and the message
// quotes the name as the second directive spells it. Both quotes have to be on the directive's own
// line. Errors name the file being loaded, also when the bad directive came in with an included
// file.
TEST_F(EffectPreprocessorTest, ReportsBadIncludes) {
    struct Case {
        const char* name;
        const char* main;
        const char* message;
    };
    const Case cases[] = {
        {"same name twice", "#include \"inc.glsl\"\n#include \"inc.glsl\"\n",
         "File fx/main.fx contains cyclic dependencies (inc.glsl) which are not supported!"},
        {"own name", "#include \"main.fx\"\n",
         "File fx/main.fx contains cyclic dependencies (main.fx) which are not supported!"},
        // One file under other spellings of its name is the same name.
        {"same file from its folder", "#include \"inc.glsl\"\n#include \"./inc.glsl\"\n",
         "File fx/main.fx contains cyclic dependencies (./inc.glsl) which are not supported!"},
        {"same file with a doubled slash", "#include \"./inc.glsl\"\n#include \".//inc.glsl\"\n",
         "File fx/main.fx contains cyclic dependencies (.//inc.glsl) which are not supported!"},
        {"same file through another folder", "#include \"inc.glsl\"\n#include \"sub/../inc.glsl\"\n",
         "File fx/main.fx contains cyclic dependencies (sub/../inc.glsl) which are not supported!"},
        {"no quotes", "#include inc.glsl\n", "File fx/main.fx: Malformed #include!"},
        {"quote on the next line", "#include\n\"inc.glsl\"\n", "File fx/main.fx: Malformed #include!"},
        {"closing quote on the next line", "#include \"inc.glsl\n\"", "File fx/main.fx: Malformed #include!"},
        {"no closing quote", "#include \"inc.glsl", "File fx/main.fx: Malformed #include!"},
        {"bad directive inside an included file", "#include \"bad.glsl\"\n",
         "File fx/main.fx: Malformed #include!"},
    };
    put("fx/inc.glsl", "INC");
    put("fx/bad.glsl", "#include <inc.glsl>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("fx/main.fx", c.main);
        EXPECT_EQ(loadError("fx/main.fx"), c.message);
    }
}

// The bound covers the expanded text with its final NUL. One file of bound - 1 bytes plus the NUL
// is exactly the bound. With two files the line break between them counts too: bound / 2 + 1 +
// (bound / 2 - 2) + 1 gives the bound, provided that it is even. Each refused case is one byte
// longer.
TEST_F(EffectPreprocessorTest, IncludesExpandToAtMostTheEffectFileBound) {
    const std::size_t bound = io::bounds::EFFECT_FILE;
    struct Case {
        const char* name;
        const char* main;
        std::size_t a; ///< bytes of "a.glsl"
        std::size_t b; ///< bytes of "b.glsl"
        bool refused;  ///< else the text, its NUL included, holds the bound exactly
    };
    const Case cases[] = {
        {"one file up to the bound", "#include \"a.glsl\"", bound - 1, 0, false},
        {"one file past the bound", "#include \"a.glsl\"", bound, 0, true},
        {"two files up to the bound", "#include \"a.glsl\"\n#include \"b.glsl\"", bound / 2, bound / 2 - 2,
         false},
        {"two files past the bound", "#include \"a.glsl\"\n#include \"b.glsl\"", bound / 2, bound / 2 - 1,
         true},
        {"the effect's own text counts", "x#include \"a.glsl\"", bound - 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("fx/main.fx", c.main);
        put("fx/a.glsl", std::string(c.a, 'a'));
        // Written for every case, though the cases with a single include never read it.
        put("fx/b.glsl", std::string(c.b, 'b'));
        if (c.refused)
            EXPECT_EQ(loadError("fx/main.fx"),
                      "File fx/main.fx: Includes expand to more than " + std::to_string(bound) + " bytes!");
        else
            EXPECT_EQ(load("fx/main.fx").size(), bound);
    }
}

TEST_F(EffectPreprocessorTest, MissingFilesFailWithTheStreamError) {
    put("fx/main.fx", "#include \"missing.glsl\"\n");
    // The message has to contain the resolved path, "fx/missing.glsl", and not just the name
    // written in the directive.
    EXPECT_NE(support::messageOf<io::IOException>([] { load("fx/main.fx"); }).find("fx/missing.glsl"),
              std::string::npos);
    EXPECT_NE(support::messageOf<io::IOException>([] { load("fx/none.fx"); }).find("fx/none.fx"),
              std::string::npos);
}

TEST_F(EffectPreprocessorTest, IncludeNamesStayInsideTheBundle) {
    io::test::writeFile(outside("secret.txt"), "secret");
    // From fx/ the first ".." leads to the bundle's root and the second one out of it.
    put("fx/main.fx", "#include \"../../secret.txt\"\n");
    EXPECT_NE(support::messageOf<io::IOException>([] { load("fx/main.fx"); }), "nothing thrown");
}

TEST_F(EffectPreprocessorTest, FilesOutsideTheBundleAreReadThroughTheOpener) {
    // An installed engine's shaders: an absolute path, whose includes resolve beside it. What is no regular
    // file within the bound is refused unopened, so that a FIFO in a shader folder does not hold the load.
    io::test::writeFile(outside("main.fx"), "#include \"inc.glsl\"\n");
    io::test::writeFile(outside("inc.glsl"), "INC");
    EXPECT_EQ(load(outside("main.fx")), std::string("INC\n") + '\0');

    // mkfifo() fails on a name that exists, so the regular file has to go first.
    ASSERT_EQ(::unlink(outside("inc.glsl").c_str()), 0);
    ASSERT_EQ(::mkfifo(outside("inc.glsl").c_str(), 0600), 0);
    EXPECT_EQ(support::messageOf<io::IOException>([&] { load(outside("main.fx")); }),
              outside("inc.glsl") + ": it is not a regular file");

    ASSERT_EQ(::unlink(outside("inc.glsl").c_str()), 0);
    // truncate() lengthens the file to one byte past the bound and keeps its directive at the
    // front. As inc.glsl is gone by now, an error that names main.fx shows that the size is
    // checked before any include is expanded.
    ASSERT_EQ(::truncate(outside("main.fx").c_str(), io::bounds::EFFECT_FILE + 1), 0);
    EXPECT_EQ(support::messageOf<io::IOException>([&] { load(outside("main.fx")); }),
              outside("main.fx") + ": it is larger than " + std::to_string(io::bounds::EFFECT_FILE) +
                  " bytes, the most read of such a file");
}

TEST(EffectIncludeSearchTest, FindsTheFirstDirective) {
    const char* text = "x\n#include \"a b\" tail\r\n#include \"c\"";
    // Starts with other text to show that the search overwrites it.
    std::string name = "old";
    const char* start = nullptr;
    const char* end = nullptr;
    ASSERT_TRUE(GL_EffectParser::findIncludeFilename(text, "f", name, start, end));
    EXPECT_EQ(name, "a b");
    // The range runs from the '#', at offset 2 after "x\n", to the line break, so " tail" lies
    // inside it and the '\r' does not.
    EXPECT_EQ(start, text + 2);
    EXPECT_EQ(*end, '\r');

    // The search ends at the NUL, so the directive behind it in the literal is not found.
    EXPECT_FALSE(GL_EffectParser::findIncludeFilename("no directive\0#include \"x\"", "f", name, start, end));
}

// The characters = ; { } and # are tokens of their own even without blanks around them. Quotes and
// "//" have no special meaning here: a quoted name with a blank in it becomes two tokens that keep
// their quotes, and comment text is split like other text. Line numbers start at 1 and "\r\n"
// counts as one break.
TEST(EffectTokenizerTest, SplitsRunsAndStructureCharacters) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"", {}, {}},
        {" \t\r\n", {}, {}},
        {"a=b;", {"a", "=", "b", ";"}, {1, 1, 1, 1}},
        {"technique T{\n\tpass P {}\n}",
         {"technique", "T", "{", "pass", "P", "{", "}", "}"},
         {1, 1, 1, 2, 2, 2, 2, 3}},
        {"#define FOG\r\n#ifdef FOG", {"#", "define", "FOG", "#", "ifdef", "FOG"}, {1, 1, 1, 2, 2, 2}},
        {"v = \"my file.vert\";", {"v", "=", "\"my", "file.vert\"", ";"}, {1, 1, 1, 1, 1}},
        {"// comment = x;\n", {"//", "comment", "=", "x", ";"}, {1, 1, 1, 1, 1}},
        {"\n\n\nlast", {"last"}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // New vectors for each case, because tokenize() appends to what it is given.
        std::vector<std::string> tokens;
        std::vector<int> lines;
        GL_EffectParser::tokenize(c.text, tokens, lines);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(EffectTokenizerTest, StopsAtTheFirstNul) {
    const char text[] = "a b\0c d";
    std::vector<std::string> tokens{"kept"};
    std::vector<int> lines{7};
    GL_EffectParser::tokenize(text, tokens, lines);
    // The earlier entry stays in front, and the new line numbers start at 1 whatever the last one
    // in the vector was.
    EXPECT_EQ(tokens, (std::vector<std::string>{"kept", "a", "b"}));
    EXPECT_EQ(lines, (std::vector<int>{7, 1, 1}));
}

} // namespace
