/*
 * Collects log events in order of arrival, as a listener registered for exactly the lifetime of
 * the object.
 */
#pragma once

#include <lang/Log.h>
#include <lang/log/Event.h>
#include <lang/log/Listener.h>
#include <string>
#include <vector>

namespace ecs_test {

/// Records the log records made while it lives.
class LogRecorder : public lang::log::Listener {
public:
    struct Record {
        std::string tag;
        int priority;
        std::string message;
    };

    LogRecorder() { lang::log::addListener(this); }
    ~LogRecorder() override { lang::log::removeListener(this); }
    // The log is given this object's address, and a copy would unregister in its destructor
    // without having registered itself.
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void onLogEvent(const lang::log::Event& event) override {
        records.push_back({event.tag, event.priority, event.message});
    }

    std::vector<Record> records;
};

} // namespace ecs_test
