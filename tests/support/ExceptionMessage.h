#pragma once

// The message of an exception a test expects, so that a table of cases can compare messages.

#include <exception>
#include <string>

namespace support {

/// The message of the exception of class Expected that `action` throws; "wrong exception: <message>" when
/// it throws another one, and "nothing thrown" when it throws none.
template <class Expected, class Action>
std::string messageOf(const Action& action) {
    try {
        action();
    } catch (const Expected& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("wrong exception: ") + other.what();
    }
    return "nothing thrown";
}

} // namespace support
