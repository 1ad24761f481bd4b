#pragma once

#include <lang/Exception.h>

namespace lang {

/// Thrown by a thread body that wants to end its thread quietly: the thread
/// ends without a log line.
class ThreadInterruptedException : public Exception {
public:
    using Exception::Exception;
};

} // namespace lang
