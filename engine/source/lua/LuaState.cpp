#include "ErrorText.h"
#include "Libraries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cxxabi.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/String.h>
#include <lua/LuaException.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <typeinfo>

namespace lua {

namespace {

/// The registry key of the entry that leads from an interpreter to its lua::LuaState. A fixed key rather
/// than the lua_State, so that the entry is found from coroutines too.
char wrapperKey;

/// The type name of the exception Lua throws to unwind an error (the C++ build of Lua 5.1).
constexpr const char* LUA_UNWIND_TYPE = "P11lua_longjmp";

using detail::errorText;

/// The levels a long call stack keeps from its innermost and from its outermost end.
constexpr int FIRST_LEVELS = 10;
constexpr int LAST_LEVELS = 11;

/// The number of active levels from level `first` outwards.
int countLevels(lua_State* state, int first) {
    lua_Debug level;
    if (!lua_getstack(state, first, &level))
        return 0;
    // lua_getstack walks every level below the one asked for: find the end by doubling, then halving.
    int present = first;
    int step = 1;
    while (lua_getstack(state, present + step, &level)) {
        present += step;
        step *= 2;
    }
    int missing = present + step;
    while (missing - present > 1) {
        const int middle = present + (missing - present) / 2;
        (lua_getstack(state, middle, &level) ? present : missing) = middle;
    }
    return present - first + 1;
}

void appendLevel(std::string& trace, lua_State* state, int depth) {
    lua_Debug level;
    lua_getstack(state, depth, &level);
    lua_getinfo(state, "Snl", &level);
    trace += lang::strprintf("%s(%i)\n", level.source, level.currentline);
}

/// The call-stack listing of getStackTrace(), from level `first` outwards.
std::string stackTrace(lua_State* state, int first) {
    const int count = countLevels(state, first);
    if (count == 0)
        return " (call stack not available)";
    std::string trace = "\nCall stack:\n";
    if (count <= FIRST_LEVELS + LAST_LEVELS) {
        for (int i = 0; i < count; ++i)
            appendLevel(trace, state, first + i);
    } else {
        for (int i = 0; i < FIRST_LEVELS; ++i)
            appendLevel(trace, state, first + i);
        trace += "...\n";
        for (int i = count - LAST_LEVELS; i < count; ++i)
            appendLevel(trace, state, first + i);
    }
    return trace + "(end)\n";
}

/// The what() text of an engine exception.
std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown C++ exception";
    }
}

} // namespace

struct LuaState::ChunkReader {
    io::InputStream& in;
    int remaining; // bytes still announced by the stream; below 0 when it cannot tell
    std::exception_ptr failure;
    char buffer[2048];
};

LuaState::LuaState() {
    m_state = luaL_newstate();
    if (!m_state)
        throw LuaException(lang::Format("Failed to initialized Lua interpreter"));
    try {
        lua_atpanic(m_state, handlePanic);
        lua_pushlightuserdata(m_state, &wrapperKey);
        lua_pushlightuserdata(m_state, this);
        lua_rawset(m_state, LUA_REGISTRYINDEX);
        LuaTable::registerFieldReader(m_state);
        for (const LuaLibrary& library : libsToOpen) {
            lua_pushcfunction(m_state, library.open);
            lua_pushstring(m_state, library.name);
            call(1, 0);
        }
        lua_pushstring(m_state, "error");
        lua_pushcfunction(m_state, handleError);
        lua_rawset(m_state, LUA_GLOBALSINDEX);
        lua_pushvalue(m_state, LUA_GLOBALSINDEX);
        m_globals = LuaTable(this, LuaTable::FromTop{});
    } catch (...) {
        lua_close(m_state);
        throw;
    }
}

LuaState::~LuaState() {
    m_globals = LuaTable();
    lua_close(m_state);
}

void LuaState::call(int nargs, int nresults) {
    const int function = lua_gettop(m_state) - nargs;
    lua_pushcfunction(m_state, handleRuntimeError);
    lua_insert(m_state, function);
    const int status = lua_pcall(m_state, nargs, nresults, function);
    if (status == 0) {
        lua_remove(m_state, function);
        m_pending = nullptr; // a native failure that a script caught with pcall
        return;
    }
    const std::string message = errorText(m_state, -1);
    lua_pop(m_state, 2); // the message and the handler
    if (std::exception_ptr pending = takePending(message))
        std::rethrow_exception(pending);
    throw LuaException(lang::Format("{0}", message));
}

void LuaState::compile(io::InputStream& in, const std::string& chunkName, LuaTable* env) {
    LuaStackRestore restore(this);
    ChunkReader reader{in, in.available(), nullptr, {}};
    const int status = lua_load(m_state, loadFile, &reader, chunkName.c_str());
    if (reader.failure)
        std::rethrow_exception(reader.failure);
    handleLoadResult(status, env);
}

void LuaState::handleLoadResult(int status, LuaTable* env) {
    if (status != 0) {
        checkType(-1, STRING);
        throw LuaException(lang::Format("Error while compiling Lua: {0}", toString(-1)));
    }
    if (env) {
        pushTable(m_state, env);
        checkType(-2, FUNCTION);
        checkType(-1, TABLE);
        lua_setfenv(m_state, -2);
    }
    call(0, 0);
}

const char* LuaState::loadFile(lua_State* /*state*/, void* data, size_t* size) {
    auto& reader = *static_cast<ChunkReader*>(data);
    *size = 0;
    if (reader.remaining == 0 || reader.failure)
        return nullptr;
    constexpr int capacity = static_cast<int>(sizeof reader.buffer);
    const int wanted = reader.remaining < 0 ? capacity : std::min(reader.remaining, capacity);
    int got = 0;
    try {
        got = std::clamp(reader.in.read(reader.buffer, wanted), 0, wanted);
    } catch (...) {
        // Lua's loader would swallow the exception: keep it for compile() and end the chunk here.
        reader.failure = std::current_exception();
        return nullptr;
    }
    if (got == 0) {
        reader.remaining = 0;
        return nullptr;
    }
    if (reader.remaining > 0)
        reader.remaining -= got;
    *size = static_cast<size_t>(got);
    return reader.buffer;
}

void LuaState::checkType(int index, Type expected) const {
    const int found = lua_type(m_state, index);
    if (found != expected)
        throw LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
                                        toString(expected), index, toString(static_cast<Type>(found)),
                                        getStackTrace(m_state)));
}

std::string LuaState::toString(int index) const {
    checkType(index, STRING);
    size_t length = 0;
    const char* text = lua_tolstring(m_state, index, &length);
    return std::string(text, length);
}

LuaTable LuaState::toTable(int index) {
    checkType(index, TABLE);
    lua_pushvalue(m_state, index);
    return LuaTable(this, LuaTable::FromTop{});
}

const char* LuaState::toString(Type type) {
    switch (type) {
    case NIL:
        return "NIL";
    case BOOLEAN:
        return "BOOLEAN";
    case LIGHTUSERDATA:
        return "LIGHTUSERDATA";
    case NUMBER:
        return "NUMBER";
    case STRING:
        return "STRING";
    case TABLE:
        return "TABLE";
    case FUNCTION:
        return "FUNCTION";
    case USERDATA:
        return "USERDATA";
    case THREAD:
        return "THREAD";
    }
    return "INVALID";
}

void LuaState::push(int index) {
    lua_pushvalue(m_state, index);
}

bool LuaState::isString(int index) const {
    return lua_isstring(m_state, index) != 0;
}

bool LuaState::isTable(int index) const {
    return lua_type(m_state, index) == LUA_TTABLE;
}

void LuaState::pushBoolean(bool value) {
    lua_pushboolean(m_state, value);
}

void LuaState::pushString(const char* text) {
    pushString(m_state, text);
}

void LuaState::pushLightUserData(void* pointer) {
    lua_pushlightuserdata(m_state, pointer);
}

void LuaState::pushCClosure(lua_CFunction function, int n) {
    lua_pushcclosure(m_state, function, n);
}

void LuaState::pushString(lua_State* state, const std::string& text) {
    lua_pushlstring(state, text.data(), text.size());
}

void LuaState::pushString(lua_State* state, const char* text) {
    lua_pushstring(state, text);
}

void LuaState::pushTable(lua_State* state, const LuaTable* table) {
    if (table && table->hasTable())
        lua_rawgeti(state, LUA_REGISTRYINDEX, table->m_ref);
    else
        lua_pushnil(state);
}

void LuaState::newTable() {
    lua_newtable(m_state);
}

void LuaState::setTable(int index) {
    checkType(index, TABLE);
    lua_settable(m_state, index);
}

void LuaState::rawSetI(int index, int n) {
    checkType(index, TABLE);
    lua_rawseti(m_state, index, n);
}

int LuaState::top() const {
    return lua_gettop(m_state);
}

std::string LuaState::getStackTrace(lua_State* state) {
    return stackTrace(state, 1);
}

void LuaState::getDispatchData(lua_State* state, LuaState** wrapper, LuaFunctor* functor) {
    *wrapper = find(state);
    if (!*wrapper)
        throw LuaException(lang::Format("No Lua interpreter wrapper for the running closure"));
    // The members read their arguments from the wrapper's stack, which is the main thread's.
    if ((*wrapper)->m_state != state)
        throw LuaException(
            lang::Format("Native closures run only on the main Lua thread, not in a coroutine"));
    std::array<void*, LuaFunctor::WORDS> words;
    for (int i = 0; i < LuaFunctor::WORDS; ++i)
        words[static_cast<size_t>(i)] = lua_touserdata(state, lua_upvalueindex(i + 1));
    *functor = LuaFunctor(words);
}

int LuaState::handleError(lua_State* state) {
    // The script raises an error of its own: an engine failure that it caught earlier is not on its way out.
    if (LuaState* wrapper = find(state))
        wrapper->m_pending = nullptr;
    lua_settop(state, 1);
    return lua_error(state);
}

int LuaState::handlePanic(lua_State* state) {
    const std::string message = errorText(state, -1);
    lua_pop(state, 1);
    if (LuaState* wrapper = find(state))
        if (std::exception_ptr pending = wrapper->takePending(message))
            std::rethrow_exception(pending);
    throw LuaException(lang::Format("{0}{1}", message, getStackTrace(state)));
}

int LuaState::handleRuntimeError(lua_State* state) {
    return runNative(state, [state] {
        const std::string message = errorText(state, 1);
        LuaState* wrapper = find(state);
        if (wrapper && wrapper->m_pending && message == wrapper->m_pendingMessage)
            return 1; // an engine exception on its way out: its text stays as it is
        // Level 1 is the function that raised the error; the stack of `error` starts where it was called.
        pushString(state,
                   lang::Format("{0}{1}", message, stackTrace(state, raisedByError(state) ? 2 : 1)).format());
        return 1;
    });
}

bool LuaState::raisedByError(lua_State* state) {
    lua_Debug level;
    if (!lua_getstack(state, 1, &level))
        return false;
    lua_getinfo(state, "f", &level);
    const bool byError = lua_tocfunction(state, -1) == handleError;
    lua_pop(state, 1);
    return byError;
}

void LuaState::setInterruptFlag(const std::atomic<bool>* flag) {
    m_interrupt = flag;
    if (flag)
        lua_sethook(m_state, interruptHook, LUA_MASKCOUNT, INTERRUPT_CHECK_INSTRUCTIONS);
    else
        lua_sethook(m_state, nullptr, 0, 0);
}

void LuaState::interruptHook(lua_State* state, lua_Debug* /*debug*/) {
    const LuaState* wrapper = find(state);
    if (!wrapper || !wrapper->m_interrupt)
        return;
    if (wrapper->m_interrupt->load()) {
        // From now on at every instruction: a script that catches the error with pcall meets it again at
        // the first instruction after the pcall, and so leaves.
        lua_sethook(state, interruptHook, LUA_MASKCOUNT, 1);
        luaL_error(state, "interrupted");
    }
    if (lua_gethookcount(state) != INTERRUPT_CHECK_INSTRUCTIONS)
        lua_sethook(state, interruptHook, LUA_MASKCOUNT, INTERRUPT_CHECK_INSTRUCTIONS);
}

LuaState* LuaState::find(lua_State* state) {
    lua_pushlightuserdata(state, &wrapperKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* wrapper = static_cast<LuaState*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return wrapper;
}

bool LuaState::isInterpreterUnwinding() noexcept {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type && std::strcmp(type->name(), LUA_UNWIND_TYPE) == 0;
}

int LuaState::raise(lua_State* state, std::exception_ptr failure) {
    std::string message = describe(failure);
    if (LuaState* wrapper = find(state)) {
        wrapper->m_pending = failure;
        wrapper->m_pendingMessage = message;
    }
    pushString(state, message);
    return lua_error(state);
}

std::exception_ptr LuaState::takePending(const std::string& message) {
    std::exception_ptr pending = std::exchange(m_pending, nullptr);
    return pending && message == m_pendingMessage ? pending : nullptr;
}

} // namespace lua
