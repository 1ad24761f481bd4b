#include "ListenerRegistry.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/Mutex.h>
#include <lang/MutexLock.h>
#include <lang/String.h>
#include <lang/log/PrintedLine.h>
#include <lang/System.h>
#include <vector>

namespace lang {

namespace {

struct LogState {
    detail::ListenerRegistry<log::Listener> listeners;
    // Messages are rendered into one shared buffer that only grows; the mutex guards it alone and is never
    // held while listeners run.
    Mutex bufferMutex;
    std::vector<char> buffer = std::vector<char>(512, '\0');
};

// The hooks' state is made on first use and never destroyed: any thread may log until the process ends.
LogState& logState() {
    static LogState* const state = new LogState;
    return *state;
}

detail::ListenerRegistry<analytics::Listener>& analyticsListeners() {
    static auto* const listeners = new detail::ListenerRegistry<analytics::Listener>;
    return *listeners;
}

// Wall-clock milliseconds that advance with the monotonic clock: the origin is read from the wall clock once,
// by the first record or event that has a listener, so later changes of the wall clock do not move stamps.
std::int64_t timeStamp() {
    static const std::int64_t baseline = static_cast<std::int64_t>(std::time(nullptr)) * 1000 -
                                         static_cast<std::int64_t>(System::currentTimeMillis());
    return static_cast<std::int64_t>(System::currentTimeMillis()) + baseline;
}

int bufferSize(const LogState& state) {
    return static_cast<int>(state.buffer.size());
}

std::string render(LogState& state, const char* format, va_list arguments) {
    MutexLock lock(state.bufferMutex);
    va_list firstPass;
    va_copy(firstPass, arguments);
    int length = lang::vsnprintf(state.buffer.data(), bufferSize(state), format, firstPass);
    va_end(firstPass);
    if (length >= bufferSize(state)) {
        state.buffer.resize(static_cast<std::size_t>(length) + 1);
        length = lang::vsnprintf(state.buffer.data(), bufferSize(state), format, arguments);
    }
    if (length < 0)
        return "encoding error";
    return std::string(state.buffer.data(), static_cast<std::size_t>(length));
}

} // namespace

namespace log {

void log(const std::string& tag, const char* file, const char* function, int line, int priority,
         const char* format, ...) {
    LogState& state = logState();
    if (state.listeners.empty())
        return;

    Event event;
    event.time = timeStamp();
    event.file = file;
    event.function = function;
    event.line = line;
    event.priority = priority;
    event.tag = tag;
    va_list arguments;
    va_start(arguments, format);
    try {
        event.message = render(state, format, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);

    state.listeners.forEach([&event](Listener* listener) { listener->onLogEvent(event); });
}

void log_static(const std::string& tag, const char* file, const char* /*function*/, int line, int priority,
                const char* format, ...) {
    std::string message;
    va_list arguments;
    va_start(arguments, format);
    const int length = lang::vstrprintf(message, format, arguments);
    va_end(arguments);
    if (length < 0)
        message.clear();

    const Format text =
        tag.empty()
            ? Format("{0}({1}): [{2}]: {3}\n", file, line, priorityToString(priority), message)
            : Format("{0}({1}): [{2}] ({3}): {4}\n", file, line, priorityToString(priority), tag, message);
    print(stdout, text.format());
}

const char* priorityToString(int priority) {
    static const char* const texts[] = {"AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE"};
    if (priority < 0 || priority >= static_cast<int>(std::size(texts)))
        return "UNKNOWN";
    return texts[priority];
}

void addListener(Listener* listener) {
    logState().listeners.add(listener);
}

void removeListener(Listener* listener) {
    logState().listeners.remove(listener);
}

} // namespace log

namespace analytics {

void log(const std::string& name, const std::map<std::string, std::string>& parameters) {
    auto& listeners = analyticsListeners();
    if (listeners.empty())
        return;

    Event event;
    event.time = timeStamp();
    event.name = name;
    event.parameters = parameters;
    listeners.forEach([&event](Listener* listener) { listener->onAnalyticsEvent(event); });
}

void addListener(Listener* listener) {
    analyticsListeners().add(listener);
}

void removeListener(Listener* listener) {
    analyticsListeners().remove(listener);
}

} // namespace analytics

} // namespace lang
