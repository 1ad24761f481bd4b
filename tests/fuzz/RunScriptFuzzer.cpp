// Reads arbitrary bytes as a run script (framework::RunScript::parse). A bad script must fail with
// lang::Exception; any other exception escapes and counts as a crash. Every script the parser accepts must be
// written back, one command per line with its texts quoted, as text that reads back as the same commands, and
// must play for a few hundred frames without failing anything but its waits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <framework/RunScript.h>
#include <lang/Exception.h>
#include <string>
#include <vector>

namespace {

using Command = framework::RunScript::Command;

std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

std::string write(const std::vector<Command>& commands) {
    std::string text;
    for (const Command& command : commands) {
        switch (command.kind) {
        case Command::WAIT:
            text += "wait " + quoted(command.text) + " " + std::to_string(command.count);
            break;
        case Command::FRAMES:
            text += "frames " + std::to_string(command.count);
            break;
        case Command::TAP:
            text += "tap " + std::to_string(command.x) + " " + std::to_string(command.y);
            break;
        case Command::DRAG:
            text += "drag " + std::to_string(command.x) + " " + std::to_string(command.y) + " " +
                    std::to_string(command.toX) + " " + std::to_string(command.toY) + " " +
                    std::to_string(command.count);
            break;
        case Command::KEY:
            text += "key " + std::to_string(command.count);
            break;
        case Command::CAPTURE:
            text += "capture " + quoted(command.text);
            break;
        }
        text += "\n";
    }
    return text;
}

bool same(const Command& a, const Command& b) {
    return a.kind == b.kind && a.text == b.text && a.count == b.count && a.x == b.x && a.y == b.y &&
           a.toX == b.toX && a.toY == b.toY;
}

/// Takes what a script hands the host and forgets it.
struct NoHost : framework::Host::Listener {
    void touchBegan(std::int32_t, int, int) override {}
    void touchMoved(std::int32_t, int, int) override {}
    void touchEnded(std::int32_t, int, int) override {}
    void touchCancelled(std::int32_t, int, int) override {}
    void keyPressed(int key) override {
        if (key < 0 || key > 93)
            std::abort();
    }
    void keyReleased(int) override {}
    void activeChanged(bool) override {}
    void resized(int, int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Command> commands;
    try {
        commands = framework::RunScript::parse(text);
    } catch (const lang::Exception&) {
        return 0;
    }
    // A parse error here escapes: the parser refuses what it accepted a moment ago.
    const std::vector<Command> back = framework::RunScript::parse(write(commands));
    if (back.size() != commands.size())
        std::abort();
    for (std::size_t i = 0; i < back.size(); ++i) {
        if (!same(back[i], commands[i]))
            std::abort();
    }
    framework::RunScript script(commands);
    NoHost host;
    for (int frame = 0; frame < 300 && script.step(frame, host); ++frame) {
    }
    if (!script.error().empty() && script.error().find("no log message held") == std::string::npos)
        std::abort();
    return 0;
}
