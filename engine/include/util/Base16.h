#pragma once

#include <string>
#include <util/BaseN.h>

namespace util {

/// Upper-case hexadecimal encoding of bytes. Safe to call from any thread.
///
/// ```
/// util::Base16::encode(std::string("\x00\x0F\xA5\xFF", 4)); // "000FA5FF"
/// ```
class Base16 {
public:
    /// Two characters from "0123456789ABCDEF" per byte, high half first.
    static std::string encode(const std::string& bytes);

    /// The bytes of upper-case hexadecimal text. Blanks, carriage returns and
    /// line feeds may stand anywhere and are skipped, and so may "=" between
    /// whole bytes.
    /// @throws lang::Exception for any other character (lower-case digits
    ///         included), and for a digit left without its partner at the end
    ///         of the text or before "=".
    static std::string decode(const std::string& text);

private:
    /// Built at compile time, so it is complete before any code runs.
    static constexpr BaseN<1, 2> sm_impl{"0123456789ABCDEF"};
};

} // namespace util
