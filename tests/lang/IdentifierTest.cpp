/*
 * Tests lang::Identifier, which interns texts in one process-wide table and stands for each by a
 * small integer handle. Equality and order follow the handles, and any handle that names no entry
 * turns into the empty identifier. Checks that depend on the table being empty or full run in
 * child processes, while the others use texts with a prefix of their own. The last two tests
 * intern from several threads and compare the handles that each one got.
 */
#include <atomic>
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
    // In this style the child process starts the test program afresh and runs only the one test,
    // so its table begins empty. The default style forks, and the child would inherit whatever
    // earlier tests interned.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

/// Exits with `code` unless `condition` holds (checks inside a child process).
void require(bool condition, int code) {
    // The exit code tells which check failed, since the parent expects 0 and reports any other
    // code. _Exit ends the child without running destructors or exit handlers.
    if (!condition)
        std::_Exit(code);
}

// Looking up "first" again returns 0 and adds nothing, so after three calls the count is 2 and
// handle 2 is still invalid.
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

    // The explicit length of 18 covers the 15 characters of the prefix, then a, the zero byte and
    // b; without it the string would end at the zero byte.
    const std::string withZero("IdentifierTest.a\0b", 18);
    const Identifier zero(withZero);
    EXPECT_NE(zero, Identifier("IdentifierTest.a"));
    EXPECT_EQ(zero.text(), withZero);
}

TEST_F(IdentifierTest, EmptyTextIsInternedAndIsNotTheEmptyIdentifier) {
    // An empty text takes an ordinary entry, whereas a null pointer or no argument gives the empty
    // identifier.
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
    // Handles are dense, so the newest text has the highest one and the count is one more. This
    // holds only while no other test interns this text earlier.
    const uint32_t last = Identifier::solveHandle("IdentifierTest.newest");
    const uint32_t count = last + 1; // no other text is interned meanwhile

    struct Case {
        uint32_t handle;
        uint32_t valid;
        const char* text;
    };
    // The cases step across the border: the last valid handle, the first unused one, the table's
    // capacity, and the empty handle itself.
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
    // Neighbouring handles require both texts to be new to the table, so neither may be used by
    // another test.
    EXPECT_EQ(earlier.handle(), later.handle() + 1);
}

TEST_F(IdentifierTest, FullTableThrowsAndKeepsItsEntries) {
    // Runs in a child because the table never shrinks: once full, it would refuse every new text
    // of the tests that follow.
    EXPECT_EXIT(
        {
            const uint32_t first = Identifier::solveHandle("name0");
            uint32_t next = first;
            try {
                // next is the handle expected for the current text. The first pass finds "name0"
                // already there and adds nothing; after that each pass adds one entry. Starting
                // from handle 0, "name0" to "name16383" fill the table and "name16384" is refused
                // with next at 16384.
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
    // Sized in full before the threads start, so each thread writes only into its own row and the
    // rows need no lock.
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
        // Comparing against the first row is enough: if every row equals it, all threads agree.
        for (const auto& handles : seen)
            ASSERT_EQ(handles[i], seen[0][i]);
        EXPECT_EQ(Identifier::getString(seen[0][i]), "IdentifierTest.thread" + std::to_string(i));
    }
}

// Readers look up texts interned before, and texts that a writer is interning at the same moment, while
// the writer fills the table. A handle found without the lock must already read back its own text and
// count as valid, and every thread must agree on every handle.
TEST_F(IdentifierTest, LookupsDuringInterningSeeWholeEntries) {
    constexpr int existing = 200;
    constexpr int fresh = 2000;
    constexpr int readers = 3;
    const auto existingText = [](int i) { return "IdentifierTest.existing" + std::to_string(i); };
    const auto freshText = [](int i) { return "IdentifierTest.fresh" + std::to_string(i); };
    std::vector<uint32_t> existingHandles;
    for (int i = 0; i < existing; ++i)
        existingHandles.push_back(Identifier::solveHandle(existingText(i)));
    // The marker is new, so its handle plus one is the number of entries, and the first fresh text
    // must land exactly there.
    const uint32_t countBefore = Identifier::solveHandle("IdentifierTest.marker") + 1;

    // Holds all threads back until each has been created, so that their work overlaps instead of
    // running one after the other.
    std::atomic<bool> go{false};
    std::atomic<int> mismatches{0};
    // Row 0 belongs to the writer and rows 1 to 3 to the readers.
    std::vector<std::vector<uint32_t>> freshHandles(readers + 1, std::vector<uint32_t>(fresh));
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < fresh; ++i)
            freshHandles[0][i] = Identifier::solveHandle(freshText(i));
    });
    for (int r = 1; r <= readers; ++r)
        threads.emplace_back([&, r] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < fresh; ++i) {
                // As 7 and 200 share no factor, 200 steps visit every existing text once, in
                // scattered order; reader 1 begins with 1, 8, 15. The reader number shifts the
                // start.
                const int e = (i * 7 + r) % existing;
                if (Identifier(existingText(e)).handle() != existingHandles[e])
                    ++mismatches;
                // Reached from the other end, so that readers both find and intern fresh texts.
                const int f = (r % 2 == 0) ? i : fresh - 1 - i;
                const std::string text = freshText(f);
                const uint32_t handle = Identifier::solveHandle(text);
                // Both checks use the handle just received, so one that was handed out before its
                // text or the count became visible would show up here.
                if (Identifier::validateHandle(handle) != handle || Identifier::getString(handle) != text)
                    ++mismatches;
                freshHandles[r][f] = handle;
            }
        });
    go.store(true);
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(mismatches.load(), 0);
    // With 2000 texts, a range of exactly 2000 handles and no handle taken twice, every handle in
    // the range must be used once, which rules out gaps and duplicate entries.
    std::vector<bool> taken(fresh, false);
    for (int i = 0; i < fresh; ++i) {
        for (const auto& handles : freshHandles)
            ASSERT_EQ(handles[i], freshHandles[0][i]) << freshText(i);
        const uint32_t handle = freshHandles[0][i];
        ASSERT_GE(handle, countBefore);
        ASSERT_LT(handle, countBefore + fresh); // dense: the fresh texts and nothing else were added
        ASSERT_FALSE(taken[handle - countBefore]);
        taken[handle - countBefore] = true;
    }
}

} // namespace
