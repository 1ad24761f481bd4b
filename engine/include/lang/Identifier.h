#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lang {

/// An interned name: a small value that stands for a text and copies,
/// compares and orders as an integer.
///
/// Every distinct text ever turned into an identifier is kept for the life
/// of the process in one table of Identifier::CAPACITY entries; the
/// identifier holds its index there (its handle). Handles are dense and
/// given in order of first interning, from 0, so ordering identifiers orders
/// them by first interning, not alphabetically. Texts compare byte for byte:
/// case matters and embedded zero bytes count.
///
/// ```
/// const lang::Identifier SPRITE("ecs::Sprite");
/// SPRITE.text();   // "ecs::Sprite"
/// ```
class Identifier {
public:
    /// The handle of the empty identifier, whose text is "<>".
    static constexpr uint32_t EMPTY_HANDLE = 0xFFFFFFFFu;

    /// The number of distinct texts the table holds.
    static constexpr uint32_t CAPACITY = 0x4000;

    /// The empty identifier.
    constexpr Identifier() noexcept = default;

    /// The identifier of `text`, interned on first use.
    /// @throws lang::Exception when the text is new and the table is full.
    Identifier(const std::string& text) : m_handle(solveHandle(text)) {}

    /// The identifier of the C string `text`; a null pointer gives the empty identifier.
    /// @throws lang::Exception when the text is new and the table is full.
    Identifier(const char* text) : m_handle(text ? solveHandle(text) : EMPTY_HANDLE) {}

    /// The identifier with `handle`, or the empty identifier when no text has that handle.
    explicit Identifier(uint32_t handle) : m_handle(validateHandle(handle)) {}

    /// The index of the text in the table, or EMPTY_HANDLE.
    uint32_t handle() const noexcept { return m_handle; }

    /// The text, or "<>" for the empty identifier.
    const std::string& text() const { return getString(m_handle); }

    /// The handle of `text`, interning it first when it is new.
    /// Safe to call from several threads: finding a text interned before takes no lock, so readers never
    /// wait for each other; interning a new text waits only for other threads interning.
    /// @throws lang::Exception when the text is new and all CAPACITY entries are taken.
    static uint32_t solveHandle(std::string_view text);

    /// The text of `handle`, or "<>" for a handle that no text has.
    static const std::string& getString(uint32_t handle);

    /// `handle` when a text has it, else EMPTY_HANDLE.
    static uint32_t validateHandle(uint32_t handle);

    friend bool operator==(Identifier a, Identifier b) noexcept { return a.m_handle == b.m_handle; }
    friend bool operator!=(Identifier a, Identifier b) noexcept { return a.m_handle != b.m_handle; }

    /// Orders by first interning; the empty identifier comes after every other.
    friend bool operator<(Identifier a, Identifier b) noexcept { return a.m_handle < b.m_handle; }

private:
    uint32_t m_handle = EMPTY_HANDLE;
};

} // namespace lang

template <>
struct std::hash<lang::Identifier> {
    std::size_t operator()(lang::Identifier id) const noexcept { return id.handle(); }
};
