#pragma once

#include <lang/analytics/Listener.h>
#include <lang/log/Listener.h>
#include <map>
#include <string>

/// The process-wide log: call sites report what happens and every registered listener receives it.
///
/// ```
/// lang::log::log("Layout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
///                "Invalid value \"%s\" for box dimension.", text.c_str());
/// ```
/// All functions may be called from any thread.
namespace lang::log {

/// Priorities of log records.
enum Priority : int {
    PRIORITY_AUDIT = 0,
    PRIORITY_ERROR = 1,
    PRIORITY_WARNING = 2,
    PRIORITY_INFO = 3,
    PRIORITY_DEBUG = 4,
    PRIORITY_VERBOSE = 5,
};

/// Renders the printf-style message and hands the record to every listener, in the order of their addresses,
/// on the calling thread. With no listener it returns at once and renders nothing. Raw console output passes
/// null, null and 0 for the call site. An exception thrown by a listener propagates; later listeners then
/// miss the record.
void log(const std::string& tag, const char* file, const char* function, int line, int priority,
         const char* format, ...) __attribute__((format(printf, 6, 7)));

/// Prints one line to standard output at once, listeners or not, as "file(line): [PRIORITY] (tag): message"
/// (without " (tag)" when the tag is empty), escaped by lang::log::print() as every record is; for code that
/// runs before any listener can exist.
/// `function` is not used; `file` must not be null.
void log_static(const std::string& tag, const char* file, const char* function, int line, int priority,
                const char* format, ...) __attribute__((format(printf, 6, 7)));

/// "AUDIT", "ERROR", "WARNING", "INFO", "DEBUG" or "VERBOSE" for 0 to 5, "UNKNOWN" for any other value.
const char* priorityToString(int priority);

/// Registers `listener`; registering it again changes nothing.
void addListener(Listener* listener);

/// Unregisters `listener` if it is registered. When it returns, no other thread is still delivering a
/// record to the listener, so the owner may destroy it.
void removeListener(Listener* listener);

} // namespace lang::log

/// The process-wide analytics hook: named usage events with string parameters for every registered listener.
namespace lang::analytics {

/// Hands a stamped event with a copy of `parameters` to every listener, in the order of their addresses, on
/// the calling thread; does nothing when no listener is registered. An exception thrown by a listener
/// propagates.
void log(const std::string& name, const std::map<std::string, std::string>& parameters);

/// Registers `listener`; registering it again changes nothing.
void addListener(Listener* listener);

/// Unregisters `listener` if it is registered. When it returns, no other thread is still delivering an event
/// to the listener.
void removeListener(Listener* listener);

} // namespace lang::analytics
