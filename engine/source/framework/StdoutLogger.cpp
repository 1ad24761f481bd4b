#include <cstdio>
#include <framework/StdoutLogger.h>
#include <lang/Log.h>

namespace framework {

StdoutLogger::StdoutLogger() {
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
