#include <cstdio>
#include <cstring>
#include <framework/StdoutLogger.h>
#include <lang/Log.h>
#include <lang/log/PrintedLine.h>
#include <string>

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
    if (!event.file) {
        lang::log::print(stdout, event.message);
        return;
    }
    const char* priority = lang::log::priorityToString(event.priority);
    std::string line;
    line.reserve(std::strlen(priority) + event.tag.size() + event.message.size() + 8);
    line.append("[").append(priority).append("]");
    if (!event.tag.empty())
        line.append(" (").append(event.tag).append(")");
    line.append(": ").append(event.message);
    // A message that ends its own line keeps that end as the record's.
    if (event.message.empty() || event.message.back() != '\n')
        line += '\n';
    lang::log::print(stdout, line);
}

} // namespace framework
