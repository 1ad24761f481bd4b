/*
 * Checks the time and date functions of the `os` library that a LuaState offers to scripts. Most
 * tests pass an expression to eval, which runs it through tostring, stores the text in the global
 * `result` and reads it back, so a nil result arrives as "nil" and a table has to be indexed
 * within the expression.
 */
#include "LuaTestSupport.h"

#include <ctime>
#include <gtest/gtest.h>
#include <lua/LuaState.h>
#include <string>

namespace {

using lua::test::run;

class OsLibraryTest : public ::testing::Test {
protected:
    lang::Ptr<lua::LuaState> state = new lua::LuaState;

    /// The value of the Lua expression `expression`, as text.
    std::string eval(const std::string& expression) {
        // Each call overwrites `result`, so only the latest value can be read from the globals.
        run(*state, "result = tostring(" + expression + ")");
        return state->globals().getString("result");
    }
};

TEST_F(OsLibraryTest, TimeIsTheCurrentTime) {
    run(*state, "now = os.time()");
    EXPECT_TRUE(state->globals().isNumber("now"));
    // getNumber returns a float, and floats near 1.7 billion are 128 apart. The margin of 256
    // covers that rounding and the time between the two clock reads.
    EXPECT_NEAR(state->globals().getNumber("now"), static_cast<float>(std::time(nullptr)), 256.0f);
}

TEST_F(OsLibraryTest, DateFormatsInUtc) {
    // 86400 + 3661 seconds is one day, one hour, one minute and one second. A lone % at the end is
    // kept as it is, and wday counts from Sunday as 1, so Thursday gives 5.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"os.date('!%Y-%m-%d %H:%M:%S', 86400 + 3661)", "1970-01-02 01:01:01"},
        {"os.date('!100%% of %', 0)", "100% of %"},
        {"os.date('!plain', 0)", "plain"},
        {"os.date('!*t', 0).year", "1970"},
        {"os.date('!*t', 0).wday", "5"},
        {"os.date('!*t', 0).yday", "1"},
        {"os.date('!*t', 0).isdst", "false"},
        {"os.date('*t', 1e300)", "nil"},
        {"os.date('%Y', 0/0) ~= nil", "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.result) << c.expression;
}

TEST_F(OsLibraryTest, TimeOfADateTableRoundTrips) {
    // Both directions use local time, so the result should not depend on the zone. A missing `sec`
    // becomes 0 and a missing `hour` becomes 12.
    run(*state, "local t = os.time{ year = 2024, month = 2, day = 29, hour = 13, min = 5 }\n"
                "local d = os.date('*t', t)\n"
                "back = string.format('%d-%d-%d %d:%d:%d', d.year, d.month, d.day, d.hour, d.min, d.sec)\n"
                "noon = os.date('*t', os.time{ year = 2024, month = 7, day = 1 }).hour\n");
    EXPECT_EQ(state->globals().getString("back"), "2024-2-29 13:5:0");
    EXPECT_EQ(state->globals().getNumber("noon"), 12.0f);
}

TEST_F(OsLibraryTest, TimeRefusesBadDateTables) {
    // Missing fields raise an error, whose message select(2, ...) picks out, while unusable values
    // give nil. The year -2^31 fits an int, but C counts tm_year from 1900 and the subtraction
    // would overflow.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"select(2, pcall(os.time, { year = 2000, month = 1 }))", "field 'day' missing in date table"},
        {"select(2, pcall(os.time, { day = 1, month = 1 }))", "field 'year' missing in date table"},
        {"os.time{ year = 1e300, month = 1, day = 1 }", "nil"},
        {"os.time{ year = 0/0, month = 1, day = 1 }", "nil"},
        {"os.time{ year = 2000, month = 2^31 + 2, day = 1 }", "nil"},
        {"os.time{ year = -2^31, month = 1, day = 1 }", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.result) << c.expression;
}

TEST_F(OsLibraryTest, DifftimeAndClock) {
    EXPECT_EQ(eval("os.difftime(10, 4)"), "6");
    // A missing second argument counts as 0.
    EXPECT_EQ(eval("os.difftime(10)"), "10");
    EXPECT_EQ(eval("os.difftime(1e300, -1e300) > 0"), "true");
    EXPECT_EQ(eval("type(os.clock()) == 'number' and os.clock() >= 0"), "true");
}

} // namespace
