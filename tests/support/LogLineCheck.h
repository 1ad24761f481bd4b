#pragma once

// What the log must look like when outside text reached it: hostile text to feed the readers and the
// programs, the checks of each record that shows it, and the checks of printed lines.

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

/// Why `line`, one printed line without its line feed, could not have reached a file or a terminal as it
/// stands: a raw control byte (C0, DEL or C1) or bytes that are not UTF-8; empty when it is fit. The sinks
/// escape both, whatever a record was built from.
inline std::string unprintableLine(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1)
            return "a raw control byte at " + std::to_string(i) + ": " + lang::log::outside(line, 200);
    }
    if (!isUtf8(line))
        return "bytes that are not UTF-8: " + lang::log::outside(line, 200);
    return {};
}

/// Why `message`, one record that shows outside text, is longer than lang::log::outside() lets it be; empty
/// when it is within `maxBytes`. The sinks escape but never cut: the bound is outside()'s alone.
inline std::string oversizedRecord(const std::string& message, std::size_t maxBytes = FIT_RECORD_BYTES) {
    if (message.size() > maxBytes)
        return "a record of " + std::to_string(message.size()) +
               " bytes: " + lang::log::outside(message, 200);
    return {};
}

/// Why `line`, one printed line without its line feed that shows outside text, is unfit: too long or not
/// printable as it stands; empty when it is fit.
inline std::string unfitLine(const std::string& line, std::size_t maxBytes = FIT_RECORD_BYTES) {
    const std::string oversized = oversizedRecord(line, maxBytes);
    return oversized.empty() ? unprintableLine(line) : oversized;
}

/// Expects `text`, what a sink printed, to be `lines` lines, each ended by a line feed and fit to print as it
/// stands: no record it printed made a line of its own or drives a terminal.
inline void expectPrintedLines(const std::string& text, std::size_t lines) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size(); ++count) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a last line without its line feed: "
                          << lang::log::outside(text.substr(start), 200);
            break;
        }
        EXPECT_EQ(unprintableLine(text.substr(start, end - start)), "");
        start = end + 1;
    }
    EXPECT_EQ(count, lines) << lang::log::outside(text, 2000);
}

/// Whether a record that `log` caught starts with `words`.
inline bool logged(const LogCapture& log, const std::string& words) {
    for (const lang::log::Event& record : log.records) {
        if (record.message.rfind(words, 0) == 0)
            return true;
    }
    return false;
}

/// Expects each record that `log` caught while outside text reached the readers to be what
/// lang::log::outside() makes of the text it shows: within its bound, and one line fit to print as it stands
/// (a final line feed aside), so that a record forges no other and drives no terminal before any sink
/// escapes it. What the sinks themselves print is checked where they print it: the standard-output writer's
/// tests and the tests of the programs' output.
inline void expectFit(const LogCapture& log) {
    for (const lang::log::Event& record : log.records) {
        std::string line = record.message;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        EXPECT_EQ(unfitLine(line), "");
    }
}

} // namespace support
