#pragma once

#include <string_view>

namespace parsers {

/// The input of one parse: every parser reads from `position` and advances it.
///
/// A state belongs to one parse on one thread; the text it points into must
/// outlive it.
struct ParseState {
    /// A state over `text`, not quiet.
    explicit ParseState(std::string_view text) : position(text.data()), end(text.data() + text.size()) {}

    /// True when every character has been read.
    bool atEnd() const { return position == end; }

    /// The next character to read.
    const char* position;
    /// One past the last character of the input.
    const char* end;
    /// While true, a failing parser leaves its error text empty instead of building it.
    bool quiet = false;
};

} // namespace parsers
