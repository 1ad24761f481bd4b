#pragma once

#include <cstdint>
#include <lang/Object.h>

namespace ecs {

class Lua;

/// One script function subscribed to an event of an ecs::Lua component, held by a reference in the
/// registry of the component's interpreter.
///
/// Delegates are made by ecs::Lua::subscribe, which script bindings call, and live in the component's list
/// until the component detaches. When a reloaded script replaces a function, updateRegistryRef moves the
/// delegate to the new one.
///
/// Main thread only.
class LuaDelegate : public lang::Object {
public:
    /// References the value at the absolute stack position `functionIndex` of `lua`'s interpreter, to be
    /// called for the event numbered `eventId`.
    LuaDelegate(Lua* lua, std::int32_t eventId, int functionIndex);

    /// Releases the reference while the component still has its interpreter.
    ~LuaDelegate() override;

    LuaDelegate(const LuaDelegate&) = delete;
    LuaDelegate& operator=(const LuaDelegate&) = delete;

    /// When the referenced function equals (lua_equal) the value at the absolute stack position `oldIndex`,
    /// references the value at `newIndex` instead. The stack is left as it was.
    void updateRegistryRef(int oldIndex, int newIndex);

    /// Pushes the referenced function (nil once the delegate was released).
    void push() const;

    /// The event the function answers.
    std::int32_t eventId() const { return m_event; }

    /// The owning component; null once it released the delegate.
    Lua* lua() const { return m_lua; }

private:
    friend class Lua;

    /// Drops the reference and forgets the component; the owner calls it before it lets its interpreter go.
    void forget() noexcept;

    Lua* m_lua;
    int m_ref;
    std::int32_t m_event;
};

} // namespace ecs
