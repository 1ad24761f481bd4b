// Reads arbitrary bytes as a touch script (framework::HeadlessHost::parseTouchScript). A bad script must fail
// with lang::Exception; any other exception escapes and counts as a crash. Every script the parser accepts
// must be written back, one "<frame> <phase> <id> <x> <y>" line per touch and "<frame> key <code>" per key,
// as text that reads back as the same touches.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <framework/HeadlessHost.h>
#include <lang/Exception.h>
#include <string>
#include <vector>

namespace {

using Touch = framework::HeadlessHost::ScriptedTouch;

const char* phaseName(Touch::Phase phase) {
    switch (phase) {
    case Touch::BEGAN:
        return "began";
    case Touch::MOVED:
        return "moved";
    case Touch::ENDED:
        return "ended";
    case Touch::CANCELLED:
        return "cancelled";
    case Touch::KEY:
        return "key";
    }
    std::abort();
}

std::string write(const std::vector<Touch>& touches) {
    std::string text;
    for (const Touch& touch : touches) {
        if (touch.phase == Touch::KEY) {
            text += std::to_string(touch.frame) + " key " + std::to_string(touch.key) + "\n";
            continue;
        }
        text += std::to_string(touch.frame) + " " + phaseName(touch.phase) + " " + std::to_string(touch.id) +
                " " + std::to_string(touch.x) + " " + std::to_string(touch.y) + "\n";
    }
    return text;
}

bool same(const Touch& a, const Touch& b) {
    return a.frame == b.frame && a.phase == b.phase && a.id == b.id && a.x == b.x && a.y == b.y &&
           a.key == b.key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Touch> touches;
    try {
        touches = framework::HeadlessHost::parseTouchScript(text);
    } catch (const lang::Exception&) {
        return 0;
    }
    for (const Touch& touch : touches) {
        if (touch.frame < 0 || touch.phase < Touch::BEGAN || touch.phase > Touch::KEY)
            std::abort();
    }
    // A parse error here escapes: the parser refuses what it accepted a moment ago.
    const std::vector<Touch> back = framework::HeadlessHost::parseTouchScript(write(touches));
    if (back.size() != touches.size())
        std::abort();
    for (std::size_t i = 0; i < back.size(); ++i) {
        if (!same(back[i], touches[i]))
            std::abort();
    }
    return 0;
}
