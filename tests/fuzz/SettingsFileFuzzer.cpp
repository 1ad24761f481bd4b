// Reads arbitrary bytes as a settings file: each input is written as "settings.json" into a folder made for
// this run and handed to util::Settings::configure as "--settings FILE" would. A bad file must fail with
// lang::Exception and leave the settings as they were; any other exception escapes and counts as a crash. The
// settings of a file that reads are then read by every reader of a setting that is a number or an address:
// each fails with an exception of its own kind or answers. The byte limits of the replies must be refused,
// with the setting named, when their text is not a whole number of bytes above 0 (a fraction, a negative
// number, 0, a word or a number beyond 64 bits), and taken when it is plain decimal digits within 63 bits.

#include "ScratchFolder.h"

#include <algorithm>
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <cmath>
#include <core/GameApp.h>
#include <core/GameServerSettings.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lang/Exception.h>
#include <net/HttpRequest.h>
#include <regex>
#include <string>
#include <util/Settings.h>

namespace {

enum class Verdict { Take, Refuse, Either };

/// What a reader of a byte limit must do with the setting's text.
Verdict byteLimitVerdict(const std::string& text) {
    static const std::regex digits("[0-9]+");
    static const std::regex number("-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?");
    if (std::regex_match(text, digits)) {
        const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
        if (significant.empty()) {
            return Verdict::Refuse; // 0
        }
        // Below 2^63 (19 digits at most, and not above 9223372036854775807).
        const bool fits = significant.size() < 19 ||
                          (significant.size() == 19 && significant <= "9223372036854775807");
        return fits ? Verdict::Take : Verdict::Refuse;
    }
    if (!std::regex_match(text, number)) {
        return Verdict::Refuse;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    if (value < 1 || value >= 9223372036854775808.0 || std::floor(value) != value) {
        return Verdict::Refuse;
    }
    return Verdict::Either; // "12.0", "1e3": whole, in another spelling
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void checkVerdict(const char* key, bool refused, const std::string& message) {
    const util::Settings& settings = util::Settings::instance();
    if (!settings.has(key)) {
        return;
    }
    const std::string text = settings.getString(key);
    const Verdict verdict = byteLimitVerdict(text);
    if (refused && message.find(std::string("\"") + key + "\"") == std::string::npos) {
        fail(std::string("The refusal of ") + key + " does not name it: " + message);
    }
    if ((verdict == Verdict::Take && refused) || (verdict == Verdict::Refuse && !refused)) {
        fail(std::string(key) + " = \"" + text + "\" was " + (refused ? "refused" : "taken"));
    }
}

/// The reply limit of a request that sets none of its own: a request to a port where nobody listens
/// fails, but first refuses a bad limit with its own message.
void checkReplyLimit() {
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    request->setConnectionTimeout(1000);
    std::string message;
    try {
        request->get("http://127.0.0.1:1/");
    } catch (const lang::Exception& e) {
        message = e.what();
    }
    checkVerdict("jsonReplyLimitBytes", message.find("jsonReplyLimitBytes") != std::string::npos, message);
}

void checkVideoLimit() {
    std::string message;
    bool refused = false;
    try {
        nimbl::CloudSettings::videoReplyLimit();
    } catch (const nimbl::CloudServiceException& e) {
        refused = true;
        message = e.what();
    }
    checkVerdict("videoReplyLimitBytes", refused, message);
}

/// The other readers: each answers or throws its kind of exception.
void readTheOthers() {
    try {
        GameServerSettings::read();
    } catch (const lang::Exception&) {
    }
    try {
        GameApp::cloudSettings();
    } catch (const lang::Exception&) {
    }
    try {
        nimbl::CloudSettings::keyDerivationIterations();
    } catch (const nimbl::CloudServiceException&) {
    }
    try {
        util::Settings::instance().getInt("configureDelayMs", 1000);
    } catch (const lang::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeScratchFolder("zelmar-settings-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeScratchFile("settings.json", data, size);
    const std::string file = (fuzz::scratchFolder() / "settings.json").string();
    const char* const arguments[] = {"fuzz", "--settings", file.c_str(), nullptr};
    util::Settings& settings = util::Settings::instance();
    settings.reset();
    settings.set("before", "1");
    const std::string before = settings.describe();
    try {
        settings.configure(3, arguments);
    } catch (const lang::Exception&) {
        if (settings.describe() != before) {
            fail("A settings file that was refused changed the settings");
        }
        return 0;
    }
    checkReplyLimit();
    checkVideoLimit();
    readTheOthers();
    return 0;
}
