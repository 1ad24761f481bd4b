/*
 * Tests lua::LuaState from the outside, by running small scripts and looking at globals,
 * exceptions and the stack height afterwards. Script errors should arrive as LuaException with one
 * call stack, while exceptions thrown by native functions inside runNative() should cross the
 * interpreter with their own type. After a failure, tests check that the stack is balanced or that
 * another script still runs. Later parts cover the stack helpers, the reading of chunks from
 * streams, environment tables, and a flag that stops endless scripts from another thread.
 */
#include "LuaTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <stdexcept>
#include <string>
#include <support/ExceptionMessage.h>
#include <thread>

namespace {

using lua::test::run;
using support::messageOf;

class LuaStateTest : public ::testing::Test {
protected:
    lang::Ptr<lua::LuaState> state = new lua::LuaState;
    // Initialized from `state`, so it must stay declared after it. It is a plain pointer for tests
    // that work on the Lua stack directly.
    lua_State* L = state->getState();

    /// Whether a Lua call is still active, as after a failure that skipped the interpreter's unwinding.
    bool callLevelsLeft() {
        // Level 0 is the function running now; lua_getstack() returns 0 when no function is active
        // at all.
        lua_Debug level;
        return lua_getstack(L, 0, &level) != 0;
    }

    /// Runs `code` and expects it to leave the stack as it found it.
    void runChecked(const std::string& code) {
        // For code expected to succeed: if run() throws, the comparison below is not reached.
        const int top = lua_gettop(L);
        run(*state, code);
        EXPECT_EQ(lua_gettop(L), top);
    }
};

/// Sets `flag` when it goes out of scope.
struct ScopeSentinel {
    bool& flag;
    // Runs only if the C++ scope is left properly, by return or by stack unwinding, so a jump past
    // the frame would leave the flag false.
    ~ScopeSentinel() { flag = true; }
};

/// A native function whose body throws an engine-side exception.
int throwRuntimeError(lua_State* L) {
    // The explicit int result is needed because a body that only throws would otherwise be deduced
    // to return void.
    return lua::LuaState::runNative(L, []() -> int { throw std::runtime_error("no such script"); });
}

/// A native function whose body throws a value outside the std::exception family.
int throwInt(lua_State* L) {
    return lua::LuaState::runNative(L, []() -> int { throw 42; });
}

/// A native function that raises an ordinary Lua error from inside runNative.
int raiseLuaError(lua_State* L) {
    // Unlike the two functions above, the failure starts inside Lua, and runNative() must let it
    // pass as a Lua error.
    return lua::LuaState::runNative(L, [L] { return luaL_error(L, "bad thing"); });
}

void registerFunction(lua::LuaState& state, const char* name, lua_CFunction function) {
    lua_register(state.getState(), name, function);
}

// The `os` table exists but is cut down: time() works, while execute, exit and getenv are missing.
// Since type() returns the string "nil" for an absent value, the pieces can be joined without
// raising an error.
TEST_F(LuaStateTest, OpensOnlyTheSafeLibraries) {
    runChecked(
        "executeType = type(os.execute)\n"
        "ioType = type(io)\n"
        "timeType = type(os.time())\n"
        "libraries = type(table.concat) .. type(string.format) .. type(math.floor) .. "
        "type(coroutine.create)\n"
        "hidden = type(package) .. type(debug) .. type(require) .. type(os.exit) .. type(os.getenv)\n");
    lua::LuaTable& globals = state->globals();
    EXPECT_EQ(globals.getString("executeType"), "nil");
    EXPECT_EQ(globals.getString("ioType"), "nil");
    EXPECT_EQ(globals.getString("timeType"), "number");
    EXPECT_EQ(globals.getString("libraries"), "functionfunctionfunctionfunction");
    EXPECT_EQ(globals.getString("hidden"), "nilnilnilnilnil");
}

TEST_F(LuaStateTest, RuntimeErrorCarriesTheCallStack) {
    const std::string text = messageOf<lua::LuaException>([&] {
        run(*state, "local function inner() local t = nil; return t.field + 1 end\n"
                    "local function outer() local v = inner(); return v end\n"
                    "outer()\n");
    });
    EXPECT_EQ(text, "[string \"test\"]:1: attempt to index local 't' (a nil value)\n"
                    "Call stack:\ntest(1)\ntest(2)\ntest(3)\n(end)\n");
}

// Lua's stock error() would put the chunk name and line before the string. Here the text stays
// bare, and `error` itself does not appear as a level.
TEST_F(LuaStateTest, GlobalErrorThrowsItsMessageWithTheStackWhereItWasCalled) {
    const std::string text = messageOf<lua::LuaException>([&] {
        run(*state, "local function fail() error('boom') end\n"
                    "fail()\n");
    });
    EXPECT_EQ(text, "boom\nCall stack:\ntest(1)\ntest(2)\n(end)\n");
}

// `error` raises its value as it is; only the exception that reaches C++ carries the call stack.
TEST_F(LuaStateTest, ScriptsCatchTheValueTheyRaised) {
    // Each script leaves a string in `result`, so one getString() serves every kind of raised
    // value: the table case compares identity, and the number case joins type and value to "number
    // 42".
    const struct {
        const char* code;
        const char* expected; // what the script computes into `result`
    } cases[] = {
        {"local ok, e = pcall(error, 'boom') result = e", "boom"},
        {"local ok, e = pcall(function() error('boom') end) result = e", "boom"},
        {"local ok, e = pcall(error, 'line 1\\nline 2') result = e", "line 1\nline 2"},
        {"local t = {} local ok, e = pcall(error, t) result = tostring(e == t)", "true"},
        {"local ok, e = pcall(error, 42) result = type(e) .. ' ' .. e", "number 42"},
        {"local ok, e = pcall(error) result = type(e)", "nil"},
        {"local ok, e = xpcall(function() error('boom') end, function(m) return 'handled ' .. m end) "
         "result = e",
         "handled boom"},
        {"local ok, e = coroutine.resume(coroutine.create(function() error('boom') end)) result = e", "boom"},
    };
    for (const auto& c : cases) {
        runChecked(c.code);
        EXPECT_EQ(state->globals().getString("result"), c.expected) << c.code;
    }
}

TEST_F(LuaStateTest, ErrorThatReachesTheEngineCarriesOneCallStack) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        // A value caught and raised again gets the stack of the second raise only.
        {"local ok, e = pcall(error, 'boom')\nerror(e)", "boom\nCall stack:\ntest(2)\n(end)\n"},
        {"local function fail() error({}) end\nfail()",
         "(error object is a table value)\nCall stack:\ntest(1)\ntest(2)\n(end)\n"},
        {"error(42)", "42\nCall stack:\ntest(1)\n(end)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, c.code); }), c.message) << c.code;
}

/// `count` copies of `line`.
std::string repeated(const std::string& line, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += line;
    return lines;
}

/// A native function that stores the call stack of its caller in the global "trace".
int recordTrace(lua_State* L) {
    // The native function's own level does not appear in the traces expected below; the list
    // starts with the script line that called it.
    const std::string trace = lua::LuaState::getStackTrace(L);
    lua_pushlstring(L, trace.data(), trace.size());
    lua_setglobal(L, "trace");
    return 0;
}

// The parentheses in `return (down(n - 1))` prevent a tail call, so each recursion keeps a frame
// of its own to be listed.
TEST_F(LuaStateTest, LongCallStacksKeepTheirFirstAndLastLevels) {
    registerFunction(*state, "recordTrace", recordTrace);
    // down(0) is listed as line 2, every other down() as line 3, the chunk as line 5.
    const std::string code = "local function down(n)\n"
                             "  if n == 0 then recordTrace() return end\n"
                             "  return (down(n - 1))\n"
                             "end\n"
                             "down(...)\n";
    // A long list keeps its first 10 and last 11 levels. Depth 19 has 21 levels and is shown
    // whole; depth 20 has 22, so one level gives way to the dots; depth 5000 has 5002, so 4981 do.
    const std::string shortened =
        "test(2)\n" + repeated("test(3)\n", 9) + "...\n" + repeated("test(3)\n", 10) + "test(5)\n";
    const struct {
        int depth; // the levels listed are depth + 2
        std::string levels;
    } cases[] = {
        {0, "test(2)\ntest(5)\n"},
        {19, "test(2)\n" + repeated("test(3)\n", 19) + "test(5)\n"},
        {20, shortened},
        {5000, shortened},
    };
    for (const auto& c : cases) {
        // Resets the stack after each case, also when the ASSERT below leaves the test early.
        lua::LuaStackRestore restore(L);
        // Loaded by hand instead of through run(), because the chunk takes the depth as its
        // argument `...`.
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "test"), 0);
        lua_pushinteger(L, c.depth);
        state->call(1, 0);
        EXPECT_EQ(state->globals().getString("trace"), "\nCall stack:\n" + c.levels + "(end)\n") << c.depth;
    }
}

TEST_F(LuaStateTest, StackOverflowGivesAShortMessage) {
    // The same shape as any long trace: 10 levels, the dots, 11 levels. In the first script the `+
    // 1` rules out a tail call, so frames pile up; in the second the __index function looks up the
    // same missing key again and so calls itself through the interpreter's C code.
    const std::string levels = repeated("test(1)\n", 10) + "...\n" + repeated("test(1)\n", 11);
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"local function f() return f() + 1 end f()", "[string \"test\"]:1: stack overflow"},
        {"local t = setmetatable({}, { __index = function(t, k) return t[k] end }) local x = t.x",
         "[string \"test\"]:1: C stack overflow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, c.code); }),
                  std::string(c.error) + "\nCall stack:\n" + levels + "(end)\n")
            << c.code;
    runChecked("after = 10");
}

// No call stack is attached, since nothing of the chunk has run yet.
TEST_F(LuaStateTest, CompileErrorNamesTheChunk) {
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "x = = 1", "broken.lua"); }),
              "Error while compiling Lua: [string \"broken.lua\"]:1: unexpected symbol near '='");
}

TEST_F(LuaStateTest, InterpreterStaysUsableAfterEveryKindOfFailure) {
    const int top = lua_gettop(L);
    EXPECT_THROW(run(*state, "x = = 1"), lua::LuaException);
    EXPECT_THROW(run(*state, "error('boom')"), lua::LuaException);
    EXPECT_THROW(run(*state, "local t = nil; t.x = 1"), lua::LuaException);
    EXPECT_THROW(run(*state, "local function f() return f() + 1 end f()"),
                 lua::LuaException); // stack overflow
    // One check covers all four failures: anything a failed run left behind would have added up by
    // now.
    EXPECT_EQ(lua_gettop(L), top);

    // Counts from nothing, (nil or 0) + 1 + 1 = 2, so the value also shows that this chunk ran
    // exactly once.
    runChecked("counter = (counter or 0) + 1\ncounter = counter + 1");
    EXPECT_EQ(state->globals().getNumber("counter"), 2.0f);
}

TEST_F(LuaStateTest, CallLeavesTheResultsInPlaceOfTheFunction) {
    run(*state, "function add(a, b) return a + b end");
    lua_getglobal(L, "add");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    // Two arguments and one result: the function and its arguments are taken off and the sum is
    // left alone on the stack.
    state->call(2, 1);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, -1), 5.0);
    lua_pop(L, 1);

    lua_getglobal(L, "add");
    lua_pushnil(L);
    lua_pushnumber(L, 3);
    EXPECT_THROW(state->call(2, 1), lua::LuaException);
    // A failed call, here nil + 3, also removes the function and its arguments and leaves no error
    // value behind.
    EXPECT_EQ(lua_gettop(L), 0);
}

// An error raised while no protected call runs goes through the panic function: the C++ frames in between
// unwind normally and the interpreter keeps working.
TEST_F(LuaStateTest, ErrorOutsideAProtectedCallThrowsAfterLuaHasUnwound) {
    bool unwound = false;
    const std::string text = messageOf<lua::LuaException>([&] {
        ScopeSentinel sentinel{unwound};
        // Takes the pushed nil off again while the exception passes, which is why the height is 0
        // afterwards.
        lua::LuaStackRestore restore(L);
        lua_pushnil(L);
        lua_getfield(L, -1, "x");
    });
    // No Lua function is active when the nil is indexed from C++, so there are no levels to list.
    EXPECT_EQ(text, "attempt to index a nil value (call stack not available)");
    EXPECT_TRUE(unwound);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_FALSE(callLevelsLeft());
    runChecked("after = 1 + 1");
    EXPECT_EQ(state->globals().getNumber("after"), 2.0f);
}

TEST_F(LuaStateTest, NativeExceptionReachesTheCallerUnchanged) {
    registerFunction(*state, "loadScript", throwRuntimeError);
    bool unwound = false;
    try {
        ScopeSentinel sentinel{unwound};
        // Again no tail call, so a real Lua frame lies between the native function and the caller
        // when the exception passes.
        run(*state, "local function f() local s = loadScript(); return s end\nf()");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The text must be exactly the one thrown, with no position or call stack added.
        EXPECT_STREQ(e.what(), "no such script");
    }
    EXPECT_TRUE(unwound);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_FALSE(callLevelsLeft());
    runChecked("after = 3");
    EXPECT_EQ(state->globals().getNumber("after"), 3.0f);
}

TEST_F(LuaStateTest, NativeExceptionOutsideAProtectedCallReachesTheCaller) {
    // A table whose missing keys are looked up by a native function that throws, read from C++ directly.
    registerFunction(*state, "loadScript", throwRuntimeError);
    run(*state, "scripts = setmetatable({}, { __index = function(t, k) return loadScript() end })");
    try {
        lua::LuaStackRestore restore(L);
        lua_getglobal(L, "scripts");
        // The missing key starts the __index function, which calls loadScript() and throws, all
        // with no protected call around it.
        lua_getfield(L, -1, "menu");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no such script");
    }
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_FALSE(callLevelsLeft());
    runChecked("after = 4");
    EXPECT_EQ(state->globals().getNumber("after"), 4.0f);
}

// Inside a coroutine the exception does not travel on as a C++ object: coroutine.resume() returns
// false and the exception's text, and C++ sees nothing of it.
TEST_F(LuaStateTest, NativeExceptionInACoroutineBecomesALuaError) {
    registerFunction(*state, "loadScript", throwRuntimeError);
    runChecked("local co = coroutine.create(function() loadScript() end)\n"
               "ok, message = coroutine.resume(co)\n");
    EXPECT_FALSE(state->globals().getBoolean("ok"));
    EXPECT_EQ(state->globals().getString("message"), "no such script");
    // coroutine.wrap rethrows it with a position of its own: then it is a script error like any other.
    EXPECT_EQ(
        messageOf<lua::LuaException>([&] { run(*state, "coroutine.wrap(function() loadScript() end)()"); }),
        "[string \"test\"]:1: no such script\nCall stack:\n=[C](-1)\ntest(1)\n(end)\n");
}

// An int has no message to carry over, so catching it by type with the value 42 shows that the
// thrown object itself came through.
TEST_F(LuaStateTest, ValuesOutsideTheExceptionFamilyCrossTooAsTheyAre) {
    registerFunction(*state, "throwInt", throwInt);
    try {
        run(*state, "throwInt()");
        FAIL() << "no exception";
    } catch (int value) {
        EXPECT_EQ(value, 42);
    }
    runChecked("after = 5");
}

TEST_F(LuaStateTest, LuaErrorsInsideNativeFunctionsStayLuaErrors) {
    registerFunction(*state, "raiseLuaError", raiseLuaError);
    // luaL_error() adds the position of the calling script line. The level "=[C](-1)" is the
    // native function, which has no source line.
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "raiseLuaError()"); }),
              "[string \"test\"]:1: bad thing\nCall stack:\n=[C](-1)\ntest(1)\n(end)\n");
}

// The script gets only the text of the native exception. The two runs that follow must then report
// their own errors as LuaException, with their own call stacks, and not bring back the
// runtime_error already handled.
TEST_F(LuaStateTest, ScriptThatCatchesANativeFailureGoesOn) {
    registerFunction(*state, "loadScript", throwRuntimeError);
    runChecked("local ok, message = pcall(loadScript)\ncaught = message");
    EXPECT_EQ(state->globals().getString("caught"), "no such script");
    // The failure the script handled is not thrown later for an unrelated error.
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "error('later')"); }),
              "later\nCall stack:\ntest(1)\n(end)\n");
    // Raising the caught text again is an error of the script's own.
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "local ok, e = pcall(loadScript)\nerror(e)"); }),
              "no such script\nCall stack:\ntest(2)\n(end)\n");
}

TEST_F(LuaStateTest, FailureOfANestedChunkReachesTheOuterCaller) {
    struct Runner {
        static int runBroken(lua_State* L) {
            return lua::LuaState::runNative(L, [L] {
                lua_getfield(L, LUA_REGISTRYINDEX, "wrapper");
                auto* wrapper = static_cast<lua::LuaState*>(lua_touserdata(L, -1));
                lua_pop(L, 1);
                run(*wrapper, "error('inner')", "inner");
                return 0;
            });
        }
    };
    // A lua_CFunction cannot capture anything, so the nested function finds its LuaState through
    // the registry. The entry is a bare pointer and owns nothing; the fixture keeps the state
    // alive.
    lua_pushlightuserdata(L, state.get());
    lua_setfield(L, LUA_REGISTRYINDEX, "wrapper");
    registerFunction(*state, "runBroken", Runner::runBroken);
    // The error crosses two protected calls but gets a single trace, which runs from the inner
    // chunk through the native function to the outer chunk.
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "runBroken()", "outer"); }),
              "inner\nCall stack:\ninner(1)\n=[C](-1)\nouter(1)\n(end)\n");
    runChecked("after = 6");
}

// The message texts are compared word for word, including "Excepted", so any change to their
// wording has to be made here as well.
TEST_F(LuaStateTest, CheckTypeNamesExpectedAndFoundTypes) {
    lua::LuaStackRestore restore(L);
    lua_pushnumber(L, 1);
    EXPECT_NO_THROW(state->checkType(-1, lua::LuaState::NUMBER));
    EXPECT_EQ(messageOf<lua::LuaException>([&] { state->checkType(-1, lua::LuaState::TABLE); }),
              "Excepted type TABLE at stack position -1 but found NUMBER (call stack not available)");
    // Only one value is on the stack, so position 5 holds nothing and is reported as INVALID.
    EXPECT_EQ(messageOf<lua::LuaException>([&] { state->toString(5); }),
              "Excepted type STRING at stack position 5 but found INVALID (call stack not available)");
    EXPECT_THROW(state->toTable(-1), lua::LuaException);
    // Refused before any write, because the target at -1 is a number and not a table.
    EXPECT_THROW(state->rawSetI(-1, 1), lua::LuaException);
}

// The codes follow Lua's own type constants, from -1 for no value up to 8 for a thread; 9 lies
// just past them.
TEST_F(LuaStateTest, TypeNames) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{-1, "INVALID"}, {0, "NIL"},    {1, "BOOLEAN"}, {2, "LIGHTUSERDATA"},
                 {3, "NUMBER"},   {4, "STRING"}, {5, "TABLE"},   {6, "FUNCTION"},
                 {7, "USERDATA"}, {8, "THREAD"}, {9, "INVALID"}};
    for (const auto& c : cases)
        EXPECT_STREQ(lua::LuaState::toString(static_cast<lua::LuaState::Type>(c.code)), c.name) << c.code;
}

TEST_F(LuaStateTest, StackHelpersPushAndConvert) {
    lua::LuaStackRestore restore(L);
    // The string has a zero byte in the middle, so it survives only if its length is passed along.
    // The explicit 3 is needed for the same reason.
    lua::LuaState::pushString(L, std::string("a\0b", 3));
    EXPECT_EQ(state->toString(-1), std::string("a\0b", 3));
    state->newTable();
    state->pushString("k");
    state->pushBoolean(true);
    // Key and value lie above the table, which puts it at -3. For rawSetI() only the value does,
    // so the table is at -2 there.
    state->setTable(-3);
    state->pushString("v");
    state->rawSetI(-2, 1);
    lua::LuaTable table = state->toTable(-1);
    EXPECT_TRUE(table.getBoolean("k"));
    EXPECT_EQ(table.getString(1), "v");
    EXPECT_TRUE(state->isTable(-1));
    EXPECT_TRUE(state->isString(-2));
    // A null table is pushed as nil, so the stack still grows by one value.
    lua::LuaState::pushTable(L, nullptr);
    EXPECT_EQ(lua_type(L, -1), LUA_TNIL);
}

// Streams for the chunk reader.

/// Counts the reads asked of it.
class CountingStream : public io::ByteArrayInputStream {
public:
    using io::ByteArrayInputStream::ByteArrayInputStream;
    int read(void* buffer, int count) override {
        ++reads;
        return io::ByteArrayInputStream::read(buffer, count);
    }
    int reads = 0;
};

/// Fails on the first read.
class FailingStream : public io::ByteArrayInputStream {
public:
    using io::ByteArrayInputStream::ByteArrayInputStream;
    int read(void*, int) override { throw io::IOException(lang::Format("Failed to read level.lua")); }
};

/// A source that cannot tell its size.
class UnsizedStream : public io::InputStream {
public:
    explicit UnsizedStream(std::string bytes) : io::InputStream(nullptr), m_bytes(std::move(bytes)) {}
    int read(void* buffer, int count) override {
        // Once everything has been handed out this is 0, which is how the reader learns that the
        // data has ended.
        const int n = std::min(count, static_cast<int>(m_bytes.size() - m_position));
        m_bytes.copy(static_cast<char*>(buffer), static_cast<size_t>(n), m_position);
        m_position += static_cast<size_t>(n);
        return n;
    }
    // Stands for an unknown size, so the reader cannot plan by it and has to go on until read()
    // returns 0.
    int available() const override { return -1; }
    std::string toString() const override { return "unsized"; }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

TEST_F(LuaStateTest, ChunkLargerThanOneBufferIsReadInSeveralCalls) {
    // The chunk has 3 + 3000 + 9 = 3012 bytes, and its only statement comes after the long
    // comment. A reader that stopped after its first buffer would leave `big` unset.
    const std::string code = "-- " + std::string(3000, '=') + "\nbig = 7\n";
    CountingStream in(code.data(), static_cast<int>(code.size()));
    state->compile(in, "big.lua", nullptr);
    EXPECT_EQ(state->globals().getNumber("big"), 7.0f);
    EXPECT_GE(in.reads, 2);
}

TEST_F(LuaStateTest, EmptyStreamIsAnEmptyChunk) {
    io::ByteArrayInputStream in;
    EXPECT_NO_THROW(state->compile(in, "empty.lua", nullptr));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStateTest, ReaderStopsAtTheAnnouncedSize) {
    const std::string code = "first = 1\nsecond = 2\n";
    io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
    // "first = 1\n" is 10 bytes long, so compiling starts at the second statement and `first` must
    // stay unset.
    in.skip(10); // "second = 2\n" is left
    state->compile(in, "tail.lua", nullptr);
    EXPECT_FALSE(state->globals().isNumber("first"));
    EXPECT_EQ(state->globals().getNumber("second"), 2.0f);
}

TEST_F(LuaStateTest, StreamOfUnknownSizeIsReadToItsEnd) {
    UnsizedStream in("unsized = 8");
    state->compile(in, "unsized.lua", nullptr);
    EXPECT_EQ(state->globals().getNumber("unsized"), 8.0f);
}

TEST_F(LuaStateTest, StreamFailureIsThrownOn) {
    const std::string code = "never = 1";
    FailingStream in(code.data(), static_cast<int>(code.size()));
    // The exception of the stream must come out with its own type, not rewritten as a compile
    // error, and nothing of the chunk may run.
    EXPECT_THROW(state->compile(in, "level.lua", nullptr), io::IOException);
    EXPECT_FALSE(state->globals().isNumber("never"));
    EXPECT_EQ(lua_gettop(L), 0);
    runChecked("after = 9");
}

TEST_F(LuaStateTest, EnvironmentTableReceivesTheChunksGlobals) {
    lua::LuaTable env(state.get());
    const std::string code = "width = 320";
    io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
    // With an environment given, assignments to globals in the chunk land in that table and the
    // real globals stay untouched.
    state->compile(in, "config.lua", &env);
    EXPECT_EQ(env.getNumber("width"), 320.0f);
    EXPECT_FALSE(state->globals().isNumber("width"));

    // A default-constructed LuaTable refers to no table and arrives on the stack as nil, which the
    // type check reports.
    lua::LuaTable empty;
    // A second stream is needed because compile() has already read the first one.
    io::ByteArrayInputStream again(code.data(), static_cast<int>(code.size()));
    EXPECT_EQ(messageOf<lua::LuaException>([&] { state->compile(again, "config.lua", &empty); }),
              "Excepted type TABLE at stack position -1 but found NIL (call stack not available)");
}

} // namespace

namespace {

// The endless scripts differ in what could defeat an interruption: the tail call reuses its frame
// and so never overflows the stack, the pcall() loop would catch a plain error and carry on, and
// the last one spins inside a coroutine.
TEST_F(LuaStateTest, ARaisedInterruptFlagStopsCodeThatNeverEnds) {
    const char* const endless[] = {
        "while true do end",
        "local n = 0 repeat n = n + 1 until false",
        "local function again() return again() end again()",
        "while true do pcall(function() while true do end end) end",
        "local c = coroutine.wrap(function() while true do end end) c()",
    };
    // Atomic because the raiser thread sets it while the interpreter runs on the test's thread.
    std::atomic<bool> interrupt{false};
    state->setInterruptFlag(&interrupt);
    for (const char* code : endless) {
        SCOPED_TRACE(code);
        // Still raised from the previous round; left up, it would stop the next script before that
        // had really begun to loop.
        interrupt = false;
        std::thread raiser([&interrupt] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            interrupt = true;
        });
        const std::string text = messageOf<lua::LuaException>([&] { run(*state, code); });
        // The raiser refers to the local flag, so it has to be finished before the flag is lowered
        // again or goes out of scope.
        raiser.join();
        EXPECT_NE(text.find("interrupted"), std::string::npos) << text;
        EXPECT_FALSE(callLevelsLeft());
    }
    // The interpreter stays usable; with the flag down, or no flag, code runs to its end.
    interrupt = false;
    runChecked("x = 0 for i = 1, 100000 do x = x + 1 end");
    EXPECT_EQ(state->globals().getNumber("x"), 100000.0f);
    interrupt = true;
    // The flag is raised but no longer attached, so the loop below must finish with 100000.
    // Detaching also matters because the flag is a local of this test, while the interpreter
    // belongs to the fixture and lives longer.
    state->setInterruptFlag(nullptr);
    runChecked("y = 0 for i = 1, 100000 do y = y + 1 end");
    EXPECT_EQ(state->globals().getNumber("y"), 100000.0f);
}

} // namespace
