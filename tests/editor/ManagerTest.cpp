/*
 * Exercises the editor's instance manager and the reports a process prints when it ends with data
 * still held. The first tests call create and release directly and follow an instance's reference
 * count, owner and data. The death tests run a helper in a child process, which copies log
 * messages to standard error, leaves something unreleased and exits, and the parent then matches
 * that output. Instances are shared by the whole process, so the tests compare indices with each
 * other and rely on a fixed number for the placeholder at 0 alone.
 */
#include <cstdio>
#include <cstdlib>
#include <editor/Manager.h>
#include <editor/PropertyInstanceMemoryTest.h>
#include <editor/Table.h>
#include <editor/TypeRegistry.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/log/Event.h>
#include <lang/log/Listener.h>
#include <string>

namespace {

unsigned long* address(int& value) {
    return reinterpret_cast<unsigned long*>(&value);
}

TEST(ManagerTest, TheSameAddressSharesOneInstance) {
    int value = 0;
    const int index = editor::manager::create(address(value), "first");
    EXPECT_GT(index, 0);
    EXPECT_EQ(editor::manager::create(address(value), "second"), index);
    EXPECT_EQ(editor::manager::instance(index).references, 2);
    EXPECT_EQ(editor::manager::instance(index).owner, "first");

    int given = index;
    // The two creates left 2 references. This call takes the count to 1, so it returns false and
    // the data stays; the next one gives up the last reference, returns true and clears the data.
    EXPECT_FALSE(editor::manager::release(address(value), given));
    EXPECT_EQ(editor::manager::instance(index).data, address(value));
    EXPECT_TRUE(editor::manager::release(nullptr, given)); // only the index counts
    EXPECT_EQ(given, index);
    EXPECT_EQ(editor::manager::instance(index).data, nullptr);

    // A released instance is never reused: the address gets a new one.
    const int again = editor::manager::create(address(value), "again");
    EXPECT_GT(again, index);
    EXPECT_TRUE(editor::manager::release(address(value), given = again));
}

TEST(ManagerTest, ThePlaceholderIsNeverHandedOutOrReleased) {
    const editor::manager::Instance& zero = editor::manager::instance(0);
    EXPECT_EQ(zero.owner, "zero instance");
    int none = 0;
    EXPECT_FALSE(editor::manager::release(nullptr, none));
    // The count is one past the last index, so release has to refuse it just as it refuses 0.
    int outside = static_cast<int>(editor::manager::instanceCount());
    EXPECT_FALSE(editor::manager::release(nullptr, outside));
    EXPECT_EQ(zero.references, 1);
    int value = 0;
    int index = editor::manager::create(address(value), "x");
    EXPECT_NE(index, 0);
    EXPECT_TRUE(editor::manager::release(address(value), index));
}

/// Writes the message of every record under "editor" to standard error, at exit too.
class StandardErrorLog : public lang::log::Listener {
public:
    void onLogEvent(const lang::log::Event& event) override {
        if (event.tag == "editor" || event.tag == "PropertyInstance memory test")
            std::fprintf(stderr, "%s\n", event.message.c_str());
    }
};

/// Held from a global so that the leak checker sees the table, and its value, as reachable.
editor::Table* g_leakedTable = nullptr;

// Leaves one int held by a table that is never deleted, beside a managed value and a memory test
// entry that are both given back. std::exit skips the destructors of locals, so the second table
// is released by hand before it, but it still runs exit handlers and static destructors.
[[noreturn]] void leakOneValueAndExit() {
    lang::log::addListener(new StandardErrorLog); // never removed: it must hear the report at exit
    g_leakedTable = new editor::Table("db");
    editor::Path path;
    unsigned long position = 0;
    path.extract("kept.value", position);
    g_leakedTable->create(path, editor::typeID<int>());
    editor::Table released("other");
    released.manage(5);
    released.release();
    hack::PropertyInstanceMemoryTest::instance().add(&released, "other.gone");
    hack::PropertyInstanceMemoryTest::instance().remove(&released);
    std::exit(0);
}

/// Two property instances are never destroyed.
[[noreturn]] void leaveTwoPropertyInstancesAndExit() {
    lang::log::addListener(new StandardErrorLog);
    // Array elements have ascending addresses, so adding element 1 first makes the insertion order
    // the reverse of the address order.
    static const int instances[2] = {};
    hack::PropertyInstanceMemoryTest::instance().add(&instances[1], "db.b.x");
    hack::PropertyInstanceMemoryTest::instance().add(&instances[0], "db.a.x");
    std::fprintf(stderr, "first %p\n", static_cast<const void*>(&instances[0]));
    std::exit(0);
}

// Counts the places where part starts in text, overlapping ones included: the search resumes one
// character after each hit, so "aa" is found twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ManagerDeathTest, AnUnreleasedValueIsReportedOnceAtExit) {
    // The threadsafe style starts the test binary afresh for the child, so instances created by
    // earlier tests in this process do not show up in its output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(leakOneValueAndExit(), testing::ExitedWithCode(0),
                testing::AllOf(testing::ContainsRegex(
                                   "editor::manager unreleased instance\\[[0-9]+\\] for data "
                                   "0x[0-9a-f]+, with 1 references remaining\\. Owner 'kept\\.value'\\."),
                               testing::Truly([](const std::string& output) {
                                   // The search is case-sensitive: the lower-case phrase counts
                                   // manager reports, while "Unrelease" would match a property
                                   // instance report, which must be absent because the entry was
                                   // removed again.
                                   return countOf(output, "unreleased instance") == 1 &&
                                          countOf(output, "Unrelease") == 0;
                               })));
}

TEST(ManagerDeathTest, PropertyInstancesLeftAtExitAreReportedInAddressOrder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(leaveTwoPropertyInstancesAndExit(), testing::ExitedWithCode(0),
                testing::Truly([](const std::string& output) {
                    const std::size_t first = output.find("first ");
                    const std::size_t end = output.find('\n', first);
                    if (first == std::string::npos || end == std::string::npos)
                        return false;
                    // Cuts off the six characters of "first " and stops before the newline: with
                    // first at 0 and end at 10, the address is the 4 characters from 6 on.
                    const std::string address = output.substr(first + 6, end - first - 6);
                    const std::size_t count = output.find("Unrelease allocations detected (2)\n");
                    const std::size_t lowest = output.find("Unreleased allocation " + address + "\n");
                    // The total has to come before the line for the lower address. The summary
                    // reads "Unrelease allocations", so it does not add to the count of 2.
                    return count != std::string::npos && lowest != std::string::npos && count < lowest &&
                           countOf(output, "Unreleased allocation ") == 2;
                }));
}

} // namespace
