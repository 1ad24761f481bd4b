#include <cstdio>
#include <framework/StdoutLogger.h>
#include <lang/Log.h>

namespace framework {

StdoutLogger::StdoutLogger() {
    // A file or a pipe is fully buffered by default: a run that is killed, or read while it runs, would
    // lose or cut its last lines.
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    lang::log::addListener(this);
}

StdoutLogger::~StdoutLogger() {
    lang::log::removeListener(this);
}

void StdoutLogger::onLogEvent(const lang::log::Event& event) {
    const char* priority = lang::log::priorityToString(event.priority);
    if (!event.file) {
        std::printf("%s", event.message.c_str());
    } else if (event.tag.empty()) {
        std::printf("[%s]: %s\n", priority, event.message.c_str());
    } else {
        std::printf("[%s] (%s): %s\n", priority, event.tag.c_str(), event.message.c_str());
    }
}

} // namespace framework
