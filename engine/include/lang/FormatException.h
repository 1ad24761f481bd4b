#pragma once

#include <lang/Exception.h>

namespace lang {

/// Thrown by lang::Format for a malformed pattern.
class FormatException : public Exception {
public:
    using Exception::Exception;
};

} // namespace lang
