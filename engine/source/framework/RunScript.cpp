/*
 * Plays a text script as touches, key presses, captures and waits, spread over the frames of a
 * run. The whole text is parsed into commands first, and a malformed line ends that with an
 * exception naming the line. After that, step() is to be called once a frame; it carries on a
 * touch under way, sits out busy frames and then takes the next command. Waits search the log
 * messages that onLogEvent() gathers, and a mutex guards that list.
 */
#include "framework/ScriptFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/RunScript.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <sstream>

namespace framework {

namespace {

/// The most moves of one drag.
constexpr int MAX_DRAG_MOVES = 1000;
/// The most frames one `frames` or `wait` line takes.
constexpr int MAX_SCRIPT_FRAMES = 1000000000;

/// "<file>:<line>: <what>", or "Script line <line>: <what>" for a script that is not read from a file.
std::string atLine(const std::string& fileName, int line, const std::string& what) {
    return fileName.empty() ? lang::Format("Script line {0}: {1}", line, what).format()
                            : lang::Format("{0}:{1}: {2}", fileName, line, what).format();
}

/// A malformed line: parse() names it by its number alone, read() by its file too.
struct LineError {
    // Counted from 1. parseText() catches the error and throws it on as a lang::Exception.
    int line;
    std::string what;
};

LineError lineError(int line, const std::string& what) {
    return LineError{line, what};
}

/// Splits a line into words; a word in double quotes keeps its spaces and may hold \" and \\; an unquoted
/// word starting with "#" ends the line.
std::vector<std::string> words(const std::string& text, int line) {
    // For example, wait "a \"b\"" 5 # note gives the three words wait, a "b" and 5.
    std::vector<std::string> result;
    std::size_t at = 0;
    while (true) {
        // The carriage return counts as a blank, so lines that end in CR LF read the same.
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) {
            ++at;
        }
        // Tested only where a word starts, so a#b stays one word.
        if (at == text.size() || text[at] == '#') {
            return result;
        }
        std::string word;
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at == text.size()) {
                    throw lineError(line, "a quoted text has no closing \"");
                }
                if (text[at] == '"') {
                    ++at;
                    break;
                }
                // A backslash before any other character stands for itself, so "a\n" keeps both
                // the backslash and the n.
                if (text[at] == '\\' && at + 1 < text.size() &&
                    (text[at + 1] == '"' || text[at + 1] == '\\')) {
                    ++at;
                }
                word += text[at];
            }
            // An empty text would be found in any log message, so a wait for it would prove
            // nothing.
            if (word.empty()) {
                throw lineError(line, "a quoted text is empty");
            }
        } else {
            while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\r') {
                word += text[at++];
            }
        }
        result.push_back(word);
    }
}

/// `text` as a message shows it: a byte outside printable ASCII (a zero byte, a control, a byte of UTF-8)
/// as \xNN.
std::string shown(const std::string& text) {
    std::string result;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xc3 would be negative and print as more than two
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e) {
            // Room for the backslash, the x, two digits and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            result += escape;
        } else {
            result += c;
        }
    }
    return result;
}

/// The decimal integer that is the whole of `text` (every byte of it: one that a C string would end at
/// counts too), from `least` to `most`.
int number(const std::string& text, int least, int most, int line, const char* what) {
    char* end = nullptr;
    // strtol() sets errno on overflow but never clears it, so an older error would otherwise
    // refuse a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Comparing the end with the full size refuses trailing text, as in "12x", and a zero byte
    // within the text, where strtol() stops.
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || value < least || value > most) {
        throw lineError(line, lang::Format("{0} must be a number from {1} to {2}, not \"{3}\"", what,
                                           std::to_string(least), std::to_string(most), shown(text))
                                  .format());
    }
    return static_cast<int>(value);
}

int coordinate(const std::string& text, int line) {
    return number(text, -RunScript::MAX_COORDINATE, RunScript::MAX_COORDINATE, line, "a coordinate");
}

// Needs at least one word; parseText() skips blank and comment lines before it calls this.
RunScript::Command command(const std::vector<std::string>& word, int line) {
    RunScript::Command result;
    result.line = line;
    const std::string& name = word[0];
    const std::size_t arguments = word.size() - 1;
    // Runs before the arguments are indexed, so a line with too few words throws instead of
    // reading past the end.
    const auto expect = [&](bool fits, const char* form) {
        if (!fits) {
            throw lineError(line, lang::Format("expected \"{0}\"", form).format());
        }
    };
    if (name == "wait") {
        expect(arguments == 1 || arguments == 2, "wait \"TEXT\" [FRAMES]");
        result.kind = RunScript::Command::WAIT;
        result.text = word[1];
        result.count = arguments == 2 ? number(word[2], 1, MAX_SCRIPT_FRAMES, line, "the frame limit")
                                      : RunScript::DEFAULT_WAIT_FRAMES;
    } else if (name == "frames") {
        expect(arguments == 1, "frames N");
        result.kind = RunScript::Command::FRAMES;
        result.count = number(word[1], 0, MAX_SCRIPT_FRAMES, line, "the number of frames");
    } else if (name == "tap") {
        expect(arguments == 2, "tap X Y");
        result.kind = RunScript::Command::TAP;
        result.x = coordinate(word[1], line);
        result.y = coordinate(word[2], line);
    } else if (name == "drag") {
        expect(arguments == 4 || arguments == 5, "drag X Y TO_X TO_Y [MOVES]");
        result.kind = RunScript::Command::DRAG;
        result.x = coordinate(word[1], line);
        result.y = coordinate(word[2], line);
        result.toX = coordinate(word[3], line);
        result.toY = coordinate(word[4], line);
        // Without MOVES a drag takes 10 moves, one a frame.
        result.count = arguments == 5 ? number(word[5], 1, MAX_DRAG_MOVES, line, "the number of moves") : 10;
    } else if (name == "key") {
        expect(arguments == 1, "key CODE");
        result.kind = RunScript::Command::KEY;
        // The key code travels in count, where step() reads it back.
        result.count = number(word[1], 0, App::KEY_COUNT - 1, line, "the key code");
    } else if (name == "capture") {
        expect(arguments == 1, "capture FILE");
        result.kind = RunScript::Command::CAPTURE;
        result.text = word[1];
    } else {
        throw lineError(
            line,
            lang::Format("unknown command \"{0}\" (wait, frames, tap, drag, key or capture)", name).format());
    }
    return result;
}

/// The commands of `text`, read from the file `fileName` (empty for none).
std::vector<RunScript::Command> parseText(const std::string& text, const std::string& fileName) {
    std::vector<RunScript::Command> commands;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        try {
            const std::vector<std::string> word = words(line, number);
            if (!word.empty()) {
                commands.push_back(command(word, number));
            }
        } catch (const LineError& error) {
            // The message goes in as an argument, not as the format, because script text quoted in
            // it may hold braces.
            throw lang::Exception(lang::Format("{0}", atLine(fileName, error.line, error.what)));
        }
    }
    return commands;
}

} // namespace

std::vector<RunScript::Command> RunScript::parse(const std::string& text) {
    return parseText(text, std::string());
}

std::vector<RunScript::Command> RunScript::read(const std::string& fileName) {
    return parseText(detail::readScriptFile(fileName, "script", io::bounds::RUN_SCRIPT), fileName);
}

RunScript::RunScript(std::vector<Command> commands, std::string fileName)
    : m_commands(std::move(commands)), m_fileName(std::move(fileName)) {
    // Leaves the index just past the last wait: tap, wait, tap gives 2. From that command on,
    // step() needs no messages.
    for (std::size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i].kind == Command::WAIT) {
            m_waitsEnd = i + 1;
        }
    }
    // Comes last, since messages may arrive from here on and onLogEvent() uses the members.
    lang::log::addListener(this);
}

RunScript::~RunScript() {
    lang::log::removeListener(this);
}

void RunScript::onLogEvent(const lang::log::Event& event) {
    if (!m_keeping) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(event.message);
}

// Drops the matching message and all before it, so the next wait sees only later ones: with A, B
// and C kept, a wait for B leaves C. Without a match nothing is dropped, and the next frame
// searches the same messages again.
bool RunScript::consumeUntil(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto message = m_messages.begin(); message != m_messages.end(); ++message) {
        if (message->find(text) != std::string::npos) {
            m_messages.erase(m_messages.begin(), message + 1);
            return true;
        }
    }
    return false;
}

// Returns true while the script goes on, and false once it is done or has failed; m_error then
// tells which. The frame number should rise by one with each call, because touches go by the
// number and busy frames by the calls.
bool RunScript::step(int frame, Host::Listener& listener) {
    if (!m_error.empty()) {
        return false;
    }
    // The rest of a touch the previous command began.
    if (m_touchFrame >= 0 && frame >= m_touchFrame) {
        // A drag of 2 moves begun in frame 10 has m_touchFrame 11: frames 11 and 12 give moves 1
        // and 2, and frame 13 ends the touch.
        const int move = frame - m_touchFrame + 1;
        if (m_touch.kind == Command::TAP || move > m_touch.count) {
            listener.touchEnded(1, m_touch.toX, m_touch.toY);
            m_touchFrame = -1;
        } else {
            // Bounded coordinates and moves keep every term far inside 64 bits, and the point between the
            // two ends.
            const auto along = [&](int from, int to) {
                // Multiplying before dividing keeps the precision: from 100 to 200 in 10 moves,
                // move 3 gives 130. The last move lands exactly on the target.
                return static_cast<int>(from + (static_cast<std::int64_t>(to) - from) * move / m_touch.count);
            };
            listener.touchMoved(1, along(m_touch.x, m_touch.toX), along(m_touch.y, m_touch.toY));
        }
    }
    // Comes after the touch, whose moves fall in these busy frames.
    if (m_busyFrames > 0) {
        --m_busyFrames;
        return true;
    }
    // Only a met wait and "frames 0" go round again within the frame; the other commands use it
    // up.
    while (m_next < m_commands.size()) {
        const Command& command = m_commands[m_next];
        if (m_keeping && m_next >= m_waitsEnd) {
            // Nothing waits any more: a long run after the last wait keeps no messages.
            m_keeping = false;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.clear();
        }
        switch (command.kind) {
        case Command::WAIT:
            if (m_waitStart < 0) {
                m_waitStart = frame;
            }
            // Searched before the limit is tested, so a text that arrives in the last frame still
            // counts. Messages logged before the wait began count too, unless an earlier wait
            // dropped them.
            if (consumeUntil(command.text)) {
                m_waitStart = -1;
                ++m_next;
                continue;
            }
            // A limit of 5 begun in frame 10 fails in frame 15.
            if (frame - m_waitStart >= command.count) {
                m_error = atLine(
                    m_fileName, command.line,
                    lang::Format("no log message held \"{0}\" within {1} frames", command.text, command.count)
                        .format());
                return false;
            }
            return true;
        case Command::FRAMES:
            ++m_next;
            if (command.count == 0) {
                continue;
            }
            // This frame is the first of them: "frames 3" in frame 10 leaves 2 busy, and the next
            // command runs in frame 13.
            m_busyFrames = command.count - 1;
            return true;
        case Command::TAP:
        case Command::DRAG:
            listener.touchBegan(1, command.x, command.y);
            // A copy, because m_next moves on while the touch is still under way.
            m_touch = command;
            if (command.kind == Command::TAP) {
                m_touch.toX = command.x;
                m_touch.toY = command.y;
            }
            m_touchFrame = frame + 1;
            // Covers the moves and the frame that ends the touch, so the next command cannot begin
            // before the finger is up.
            m_busyFrames = command.kind == Command::TAP ? 1 : command.count + 1;
            ++m_next;
            return true;
        case Command::KEY:
            listener.keyPressed(command.count);
            listener.keyReleased(command.count);
            ++m_next;
            return true;
        case Command::CAPTURE:
            // Without a capture function the command does nothing but still takes its frame, so
            // the timing of the rest stays the same.
            if (m_capture) {
                m_capture(frame, command.text);
            }
            ++m_next;
            return true;
        }
    }
    return false;
}

} // namespace framework
