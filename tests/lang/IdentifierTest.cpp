#include <cstdlib>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Identifier.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using lang::Identifier;

// The table is process-wide and never shrinks: tests here intern texts of their
// own, and checks that need an empty or a full table run in a fresh process.
class IdentifierTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

/// Exits with `code` unless `condition` holds (checks inside a child process).
void require(bool condition, int code) {
    if (!condition)
        std::_Exit(code);
}

TEST_F(IdentifierTest, FreshProcessGivesDenseHandlesFromZero) {
    EXPECT_EXIT(
        {
            require(Identifier::validateHandle(0) == Identifier::EMPTY_HANDLE, 10); // nothing interned yet
            require(Identifier::solveHandle("first") == 0, 11);
            require(Identifier::solveHandle("second") == 1, 12);
            require(Identifier::solveHandle("first") == 0, 13);
            require(Identifier::validateHandle(2) == Identifier::EMPTY_HANDLE, 14); // nothing added
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(IdentifierTest, TextsCompareByteForByte) {
    const Identifier lower("IdentifierTest.abc");
    EXPECT_NE(lower, Identifier("IdentifierTest.ABC"));
    EXPECT_EQ(lower, Identifier(std::string("IdentifierTest.") + "abc"));
    EXPECT_EQ(lower.text(), "IdentifierTest.abc");

    const std::string withZero("IdentifierTest.a\0b", 18);
    const Identifier zero(withZero);
    EXPECT_NE(zero, Identifier("IdentifierTest.a"));
    EXPECT_EQ(zero.text(), withZero);
}

TEST_F(IdentifierTest, EmptyTextIsInternedAndIsNotTheEmptyIdentifier) {
    const Identifier blank("");
    EXPECT_NE(blank.handle(), Identifier::EMPTY_HANDLE);
    EXPECT_EQ(blank.text(), "");
    EXPECT_NE(blank, Identifier());
}

TEST_F(IdentifierTest, EmptyIdentifierReadsAngleBracketsAndSortsLast) {
    const Identifier empty;
    EXPECT_EQ(empty.handle(), Identifier::EMPTY_HANDLE);
    EXPECT_EQ(empty.text(), "<>");
    EXPECT_EQ(empty, Identifier());
    EXPECT_EQ(Identifier(static_cast<const char*>(nullptr)), empty);
    EXPECT_LT(Identifier("IdentifierTest.anything"), empty);
}

TEST_F(IdentifierTest, HandlesAtOrPastTheCountAreEmpty) {
    const uint32_t last = Identifier::solveHandle("IdentifierTest.newest");
    const uint32_t count = last + 1; // no other text is interned meanwhile

    struct Case {
        uint32_t handle;
        uint32_t valid;
        const char* text;
    };
    const Case cases[] = {
        {last, last, "IdentifierTest.newest"},
        {count, Identifier::EMPTY_HANDLE, "<>"},
        {Identifier::CAPACITY, Identifier::EMPTY_HANDLE, "<>"},
        {Identifier::EMPTY_HANDLE, Identifier::EMPTY_HANDLE, "<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(Identifier::validateHandle(c.handle), c.valid);
        EXPECT_EQ(Identifier::getString(c.handle), c.text);
        EXPECT_EQ(Identifier(c.handle).handle(), c.valid);
    }
}

TEST_F(IdentifierTest, OrderIsFirstInterningNotAlphabetical) {
    const Identifier later("IdentifierTest.zzz");
    const Identifier earlier("IdentifierTest.aaa");
    EXPECT_LT(later, earlier);
    EXPECT_EQ(earlier.handle(), later.handle() + 1);
}

TEST_F(IdentifierTest, FullTableThrowsAndKeepsItsEntries) {
    EXPECT_EXIT(
        {
            const uint32_t first = Identifier::solveHandle("name0");
            uint32_t next = first;
            try {
                for (;; ++next)
                    Identifier::solveHandle("name" + std::to_string(next - first));
            } catch (const lang::Exception& e) {
                require(next == Identifier::CAPACITY, 20);
                const std::string refused = "name" + std::to_string(next - first);
                require(std::string(e.what()) == "Identifier table is full: all 16384 entries are taken, \"" +
                                                     refused + "\" cannot be added",
                        21);
            }
            require(Identifier::solveHandle("name0") == first, 22);
            require(Identifier::getString(Identifier::CAPACITY - 1) ==
                        "name" + std::to_string(Identifier::CAPACITY - 1 - first),
                    23);
            require(Identifier::getString(Identifier::CAPACITY) == "<>", 24);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(IdentifierTest, ThreadsInterningTheSameTextsAgreeOnHandles) {
    constexpr int texts = 300;
    std::vector<std::vector<uint32_t>> seen(4, std::vector<uint32_t>(texts));
    std::vector<std::thread> threads;
    for (auto& handles : seen)
        threads.emplace_back([&handles] {
            for (int i = 0; i < texts; ++i)
                handles[i] = Identifier::solveHandle("IdentifierTest.thread" + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < texts; ++i) {
        for (const auto& handles : seen)
            ASSERT_EQ(handles[i], seen[0][i]);
        EXPECT_EQ(Identifier::getString(seen[0][i]), "IdentifierTest.thread" + std::to_string(i));
    }
}

} // namespace
