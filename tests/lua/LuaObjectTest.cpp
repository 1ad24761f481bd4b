/*
 * Lets Lua scripts call members of a C++ object that is published as the global `object`. Each
 * member pointer is wrapped in a LuaFunctor and registered under a name together with a
 * dispatcher, which either converts the script's arguments to the member's parameters or hands the
 * member the LuaState to work on the stack itself. The tests then follow calls through this path:
 * results, refused argument types, exceptions from members, and calls from a coroutine.
 */
#include "LuaTestSupport.h"

#include <gtest/gtest.h>
#include <lua/LuaException.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaObject.h>
#include <lua/LuaRawMethodDispatcher.h>
#include <lua/LuaState.h>
#include <lua/LuaStateMethodDispatcher.h>
#include <stdexcept>
#include <string>
#include <support/ExceptionMessage.h>
#include <vector>

namespace {

using lua::test::run;
using support::messageOf;

/// Base with data before the scripted part, so that the member pointers below need a `this` adjustment.
struct Padding {
    virtual ~Padding() = default;
    int padding = 0;
};

class Scripted : public Padding, public lua::LuaObject {
public:
    explicit Scripted(lua::LuaState* state) : lua::LuaObject(state) {}

    void print(std::string text) { printed.push_back(text); }

    bool accept(lua::LuaTable table) { return table.getBoolean("ok"); }

    // Members of this form read their arguments from stack positions 1 and up, push their results,
    // and return how many they pushed.
    virtual int sum(lua::LuaState* state) {
        lua_State* L = state->getState();
        lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
        return 1;
    }

    int fail(lua::LuaState*) { throw std::logic_error("closure failed"); }

    std::vector<std::string> printed;
};

/// Overrides the virtual member: closures call the override.
class Doubling : public Scripted {
public:
    using Scripted::Scripted;
    // Doubling makes the two versions distinguishable: sum(2, 3) gives 10 here and 5 in the base
    // class.
    int sum(lua::LuaState* state) override {
        lua_State* L = state->getState();
        lua_pushnumber(L, 2 * (lua_tonumber(L, 1) + lua_tonumber(L, 2)));
        return 1;
    }
};

class LuaObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The functors are built from a Scripted pointer and Scripted members although the object
        // is a Doubling, so reaching the override depends on virtual dispatch.
        Scripted* target = object.get();
        const lua::LuaFunctor print(target, &Scripted::print);
        const lua::LuaFunctor accept(target, &Scripted::accept);
        const lua::LuaFunctor sum(target, &Scripted::sum);
        const lua::LuaFunctor fail(target, &Scripted::fail);
        object->registerClosure(
            "print", &print,
            lua::LuaRawMethodDispatcher<Scripted, void (Scripted::*)(std::string)>::dispatch);
        object->registerClosure(
            "accept", &accept,
            lua::LuaRawMethodDispatcher<Scripted, bool (Scripted::*)(lua::LuaTable)>::dispatch);
        object->registerClosure("sum", &sum, lua::LuaStateMethodDispatcher<Scripted>::dispatch);
        object->registerClosure("fail", &fail, lua::LuaStateMethodDispatcher<Scripted>::dispatch);
        state->globals().setTable("object", *object);
    }

    // Takes the object's table out of the globals before the fixture drops its own references.
    void TearDown() override { state->globals().remove("object"); }

    // Declared before `object`, so it is released after it and the object can rely on its
    // interpreter while it is destroyed.
    lang::Ptr<lua::LuaState> state = new lua::LuaState;
    lang::Ptr<Doubling> object = new Doubling(state.get());
};

TEST_F(LuaObjectTest, TableCarriesTheObjectTheGlobalsAndItself) {
    run(*state, "selfIsThis = object.this == object\nglobalsAreG = object._G == _G\n");
    EXPECT_TRUE(state->globals().getBoolean("selfIsThis"));
    EXPECT_TRUE(state->globals().getBoolean("globalsAreG"));

    lua_State* L = state->getState();
    // Leaves the object's table on top of the stack, where the next line reads its slot 0.
    object->getRef();
    lua_rawgeti(L, -1, 0);
    // The cast is needed: Padding lies in front of the LuaObject part, so the two pointers hold
    // different addresses.
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<lua::LuaObject*>(object.get()));
    lua_settop(L, 0);
}

TEST_F(LuaObjectTest, ClosuresCallTheirMembers) {
    run(*state, "object.print('hello')\n"
                "accepted = object.accept({ ok = true })\n"
                "refused = object.accept({})\n"
                "total = object.sum(2, 3)\n");
    EXPECT_EQ(object->printed, std::vector<std::string>{"hello"});
    EXPECT_TRUE(state->globals().getBoolean("accepted"));
    // getBoolean() also gives false for a missing key, which accept({}) relies on, so this check
    // proves that a boolean really was returned.
    EXPECT_TRUE(state->globals().isBoolean("refused"));
    EXPECT_FALSE(state->globals().getBoolean("refused"));
    EXPECT_EQ(state->globals().getNumber("total"), 10.0f); // the override ran
}

// Lua itself would turn the number 12 into a string, but the dispatcher insists on the exact type,
// and the member does not run.
TEST_F(LuaObjectTest, WrongArgumentTypeThrowsWithTheCallStack) {
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "object.print(12)"); }),
              "Excepted type STRING at stack position 1 but found NUMBER\nCall stack:\ntest(1)\n(end)\n");
    EXPECT_EQ(messageOf<lua::LuaException>([&] { run(*state, "object.accept('no table')"); }),
              "Excepted type TABLE at stack position 1 but found STRING\nCall stack:\ntest(1)\n(end)\n");
    EXPECT_TRUE(object->printed.empty());
}

TEST_F(LuaObjectTest, MemberExceptionReachesTheCallerAndTheInterpreterGoesOn) {
    try {
        run(*state, "object.fail()");
        // Reached only if the failure was swallowed on its way through the interpreter.
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "closure failed");
    }
    run(*state, "object.print('still here')");
    EXPECT_EQ(object->printed, std::vector<std::string>{"still here"});
}

// The refusal is an ordinary Lua error, so coroutine.resume() reports it as false plus a message
// and the script goes on.
TEST_F(LuaObjectTest, ClosuresRefuseToRunInACoroutine) {
    run(*state, "local co = coroutine.create(function() object.print('in coroutine') end)\n"
                "ok, message = coroutine.resume(co)\n");
    EXPECT_FALSE(state->globals().getBoolean("ok"));
    EXPECT_EQ(state->globals().getString("message"),
              "Native closures run only on the main Lua thread, not in a coroutine");
    EXPECT_TRUE(object->printed.empty());
}

} // namespace
