#pragma once

// A log listener that keeps the records made while it lives.

#include <lang/Log.h>
#include <lang/log/Event.h>
#include <lang/log/Listener.h>
#include <string>
#include <vector>

namespace support {

/// Every log record made while it lives, in order.
class LogCapture : public lang::log::Listener {
public:
    LogCapture() { lang::log::addListener(this); }
    ~LogCapture() override { lang::log::removeListener(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void onLogEvent(const lang::log::Event& event) override {
        records.push_back(event);
        functions.emplace_back(event.function ? event.function : "");
    }

    /// The number of records with this priority, tag and message.
    int count(int priority, const std::string& tag, const std::string& message) const {
        int found = 0;
        for (const lang::log::Event& record : records) {
            found += record.priority == priority && record.tag == tag && record.message == message;
        }
        return found;
    }

    std::vector<lang::log::Event> records;
    /// The function field of each record, which the record itself only points to.
    std::vector<std::string> functions;
};

} // namespace support
