#pragma once

#include <atomic>
#include <exception>
#include <lang/Object.h>
#include <lua.hpp>
#include <lua/LuaTable.h>
#include <string>
#include <utility>

namespace io {
class InputStream;
}

namespace lua {

class LuaFunctor;

/// A Lua 5.1 interpreter with the base (and coroutine), table, string and math libraries and a reduced
/// `os` library (clock, date, difftime, time); no io, package or debug library.
///
/// Every Lua failure reaches engine code as lua::LuaException; the text of a script error ends with the call
/// stack at the failure. Inside the script, an error is the value it was raised with: `pcall` receives the
/// value given to `error` unchanged, and the call stack is added only when the error leaves the interpreter.
/// Engine exceptions thrown by native functions that scripts call are carried across
/// the interpreter and thrown on, unchanged, to the engine code that called into Lua. After any failure the
/// interpreter stays usable.
///
/// Lua numbers are doubles; the engine reads and writes them as floats.
///
/// ```
/// lang::Ptr<lua::LuaState> state = new lua::LuaState;
/// io::ByteArrayInputStream chunk(text.data(), int(text.size()));
/// state->compile(chunk, "level.lua", nullptr);
/// float speed = state->globals().getNumber("speed");
/// ```
///
/// Main thread only. Tables, objects and closures made on an interpreter must be released before it.
class LuaState : public lang::Object {
public:
    /// The Lua value types; any other code, the no-value code -1 included, prints as "INVALID".
    enum Type : int {
        NIL = LUA_TNIL,
        BOOLEAN = LUA_TBOOLEAN,
        LIGHTUSERDATA = LUA_TLIGHTUSERDATA,
        NUMBER = LUA_TNUMBER,
        STRING = LUA_TSTRING,
        TABLE = LUA_TTABLE,
        FUNCTION = LUA_TFUNCTION,
        USERDATA = LUA_TUSERDATA,
        THREAD = LUA_TTHREAD,
    };

    /// Creates and prepares an interpreter.
    /// @throws lua::LuaException "Failed to initialized Lua interpreter" when Lua cannot make one.
    LuaState();

    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    /// Releases the global table's handle, then closes the interpreter.
    ~LuaState() override;

    /// The global table.
    LuaTable& globals() { return m_globals; }

    /// The interpreter, for direct use of the Lua API.
    lua_State* getState() const { return m_state; }

    /// Calls, protected, the function that lies below its `nargs` arguments on the stack and leaves
    /// `nresults` results (LUA_MULTRET for all) in their place.
    /// @throws lua::LuaException with the Lua message followed by the call stack; the function and its
    ///         arguments are gone. An engine exception thrown by a native function inside is thrown on.
    void call(int nargs, int nresults);

    /// Loads the bytes `in` has available as a chunk named `chunkName`, gives it `env` as its environment
    /// when `env` is not null, and runs it. The stack is left as it was.
    /// @throws lua::LuaException "Error while compiling Lua: ..." for a chunk that does not compile, or as
    ///         call() for a failure while it runs. An exception of the stream is thrown on.
    void compile(io::InputStream& in, const std::string& chunkName, LuaTable* env);

    /// Lets another thread, or a signal handler, stop the Lua code that runs on this interpreter: once
    /// `*flag` is true, the running code fails with the error "interrupted" within
    /// INTERRUPT_CHECK_INSTRUCTIONS instructions, so that even a script that never ends (`while true do end`)
    /// returns to the engine code that called it, which receives lua::LuaException. Coroutines made
    /// afterwards are stopped alike. Null (the default) removes the check; the flag must outlive its use.
    void setInterruptFlag(const std::atomic<bool>* flag);

    /// How many Lua instructions run between two looks at the interrupt flag.
    static constexpr int INTERRUPT_CHECK_INSTRUCTIONS = 1000;

    /// @throws lua::LuaException "Excepted type TABLE at stack position -1 but found NIL..." (followed by the
    ///         call stack) unless the value at `index` has exactly the type `expected`.
    void checkType(int index, Type expected) const;

    /// The string at `index`, embedded zero bytes kept.
    /// @throws lua::LuaException as checkType() unless the value is a string.
    std::string toString(int index) const;

    /// A new handle on the table at `index`.
    /// @throws lua::LuaException as checkType() unless the value is a table.
    LuaTable toTable(int index);

    /// "NIL", "BOOLEAN", "LIGHTUSERDATA", "NUMBER", "STRING", "TABLE", "FUNCTION", "USERDATA", "THREAD", or
    /// "INVALID" for any other code.
    static const char* toString(Type type);

    /// Pushes a copy of the value at `index`.
    void push(int index);

    /// True for strings and numbers.
    bool isString(int index) const;

    /// True for a table.
    bool isTable(int index) const;

    void pushBoolean(bool value);
    void pushString(const char* text);
    void pushLightUserData(void* pointer);

    /// Pushes a native closure of `function` with the `n` values on top of the stack as its upvalues.
    void pushCClosure(lua_CFunction function, int n);

    /// Pushes `text` with its length, embedded zero bytes kept.
    static void pushString(lua_State* state, const std::string& text);

    /// Pushes a zero-terminated text.
    static void pushString(lua_State* state, const char* text);

    /// Pushes the table of `table`, or nil when it is null or an empty handle.
    static void pushTable(lua_State* state, const LuaTable* table);

    /// Pushes a new empty table.
    void newTable();

    /// `t[k] = v`, with the table `t` at `index`, `v` on top and `k` below it; pops both. Metamethods apply.
    /// @throws lua::LuaException as checkType() unless the value at `index` is a table.
    void setTable(int index);

    /// `t[n] = v`, raw, with the table `t` at `index` and `v` on top; pops `v`.
    /// @throws lua::LuaException as checkType() unless the value at `index` is a table.
    void rawSetI(int index, int n);

    /// The stack height.
    int top() const;

    /// The active Lua calls from the caller of the running function outwards: "\nCall stack:\n", one line
    /// "source(line)\n" per level, then "(end)\n"; " (call stack not available)" when no call is active.
    /// A stack of more than 21 levels lists its first 10 and its last 11 levels with a line "...\n" between
    /// them, so that a stack overflow gives a short text.
    static std::string getStackTrace(lua_State* state);

    /// From inside a native closure made by lua::LuaObject::registerClosure: the wrapper of the interpreter
    /// and the functor carried by the closure's upvalues.
    /// @throws lua::LuaException when `state` belongs to no lua::LuaState or is a coroutine of it: the
    ///         members read their arguments from the main thread's stack.
    static void getDispatchData(lua_State* state, LuaState** wrapper, LuaFunctor* functor);

    /// Runs `body` as the body of a native function (lua_CFunction) and returns its result. An exception
    /// thrown by the body becomes a Lua error carrying its what() text, and once the interpreter has unwound
    /// to the engine code that called into it (call(), compile() or any other entry), that code receives
    /// the same exception. Lua's own errors pass through untouched.
    ///
    /// ```
    /// int loadScript(lua_State* L) {
    ///     return lua::LuaState::runNative(L, [L] { return loader->open(L); });   // may throw
    ///     io::IOException
    /// }
    /// ```
    template <class Body>
    static int runNative(lua_State* state, Body&& body) {
        std::exception_ptr failure;
        try {
            return std::forward<Body>(body)();
        } catch (...) {
            if (isInterpreterUnwinding())
                throw;
            failure = std::current_exception();
        }
        return raise(state, failure);
    }

private:
    struct ChunkReader;

    /// The replaced global `error`: raises its first argument unchanged, without the position that Lua's
    /// own `error` adds; the message handler of call() appends the call stack where it was called.
    static int handleError(lua_State* state);

    /// The panic function, for an error raised while no protected call runs: once Lua has reset its stack,
    /// throws the error (or the engine exception behind it) to the engine code that called into Lua.
    static int handlePanic(lua_State* state);

    /// The message handler of call(): replaces the error value by its text followed by the call stack.
    static int handleRuntimeError(lua_State* state);

    /// From inside the message handler: whether the error was raised by the global `error`.
    static bool raisedByError(lua_State* state);

    /// The tail of compile(): reports a compile error (Lua's message names the chunk), sets the environment
    /// and runs the chunk.
    void handleLoadResult(int status, LuaTable* env);

    /// The chunk reader of compile().
    static const char* loadFile(lua_State* state, void* data, size_t* size);

    /// The count hook of setInterruptFlag(): raises "interrupted" once the flag is set.
    static void interruptHook(lua_State* state, lua_Debug* debug);

    /// The wrapper registered for `state`, or null.
    static LuaState* find(lua_State* state);

    /// Whether the exception being handled is the interpreter's own error unwinding.
    static bool isInterpreterUnwinding() noexcept;

    /// Keeps `failure` for the engine code that called into Lua and raises its text as a Lua error.
    static int raise(lua_State* state, std::exception_ptr failure);

    /// The engine exception behind the Lua error `message`, when a native function raised it; it is
    /// forgotten either way.
    std::exception_ptr takePending(const std::string& message);

    lua_State* m_state = nullptr;
    LuaTable m_globals;
    std::exception_ptr m_pending;
    std::string m_pendingMessage;
    const std::atomic<bool>* m_interrupt = nullptr;
};

} // namespace lua
