#pragma once

// What the log must look like when outside text reached it: hostile text to feed the readers, and the checks
// of each record and of printed output.

#include <cstddef>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/log/Event.h>
#include <lang/log/OutsideText.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace support {

/// Text that acts on a terminal or forges a record when a log line shows it as it stands: a screen clear, a
/// window-title change ended by BEL, a colour change, a C1 control (CSI), a line break followed by a forged
/// ERROR record, and the bytes FF FE, which are not UTF-8.
inline const std::string HOSTILE_TEXT = "\x1B[2J\x1B]0;owned\x07\x1B[31mred\xC2\x9B"
                                        "0m\n[ERROR]: forged\r\n\xFF\xFE";

/// The same text as a JSON string holds it, escapes written as JSON writes them; without the bytes FF FE,
/// which the reader refuses in a string: they reach a log line in the text of a document that does not parse.
inline const std::string HOSTILE_JSON = "\\u001B[2J\\u001B]0;owned\\u0007\\u001B[31mred\\u009B"
                                        "0m\\n[ERROR]: forged\\r\\n";

/// A key of a megabyte.
inline const std::string HUGE_KEY(std::size_t{1} << 20, 'k');

/// The most bytes a record that shows outside text may take: the bound of each piece of outside text (two at
/// most per record) with the note of its full size, and the message's own words.
constexpr std::size_t FIT_RECORD_BYTES = 2 * (lang::log::OUTSIDE_TEXT_BOUND + 32) + 200;

/// Whether `text` is well-formed UTF-8 (RFC 3629).
inline bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char first = byte(i);
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (first < 0x80) {
            ++i;
            continue;
        } else if (first >= 0xC2 && first <= 0xDF) {
            length = 2;
        } else if (first >= 0xE0 && first <= 0xEF) {
            length = 3;
            low = first == 0xE0 ? 0xA0 : 0x80;
            high = first == 0xED ? 0x9F : 0xBF;
        } else if (first >= 0xF0 && first <= 0xF4) {
            length = 4;
            low = first == 0xF0 ? 0x90 : 0x80;
            high = first == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

/// Why `message`, one record, is unfit for the log; empty when it is fit: one line, no control byte (C0, DEL
/// or C1), nothing that is not UTF-8, at most `maxBytes` bytes.
inline std::string unfitRecord(const std::string& message, std::size_t maxBytes = FIT_RECORD_BYTES) {
    if (message.size() > maxBytes)
        return "a record of " + std::to_string(message.size()) + " bytes";
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        const bool c1 = c == 0xC2 && i + 1 < message.size() &&
                        static_cast<unsigned char>(message[i + 1]) <= 0x9F &&
                        static_cast<unsigned char>(message[i + 1]) >= 0x80;
        if (c < 0x20 || c == 0x7F || c1)
            return "a raw control byte at " + std::to_string(i) + ": " + message.substr(0, 200);
    }
    if (!isUtf8(message))
        return "bytes that are not UTF-8: " + lang::log::outside(message, 200);
    return {};
}

/// The lines of printed output `text` (split at line feeds and carriage returns) that start as the record
/// that HOSTILE_TEXT forges: "[ERROR]: forged".
inline std::vector<std::string> forgedLines(const std::string& text) {
    std::vector<std::string> forged;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("[ERROR]: forged", 0) == 0)
            forged.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return forged;
}

/// The records as a standard-output listener prints them: "[PRIORITY]: message" and a line feed each.
inline std::string printed(const std::vector<lang::log::Event>& records) {
    std::string text;
    for (const lang::log::Event& record : records)
        text +=
            std::string("[") + lang::log::priorityToString(record.priority) + "]: " + record.message + "\n";
    return text;
}

/// Expects every record `log` caught to be fit for the log, and that printed they forge no record.
inline void expectFit(const LogCapture& log) {
    for (const lang::log::Event& record : log.records) {
        EXPECT_EQ(unfitRecord(record.message), "");
    }
    EXPECT_TRUE(forgedLines(printed(log.records)).empty());
}

} // namespace support
