#pragma once

#include <lang/log/Event.h>

namespace lang::log {

/// Receives every log record while registered with lang::log::addListener.
/// Records arrive on the thread that logs them, so a listener may be called from several threads at once.
/// The log holds a plain pointer: the owner removes the listener before destroying it.
class Listener {
public:
    virtual void onLogEvent(const Event& event) = 0;
    virtual ~Listener() = default;
};

} // namespace lang::log
