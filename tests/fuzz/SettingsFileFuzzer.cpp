// Reads arbitrary bytes as a settings file: each input is written as "settings.json" into a folder made for
// this run and handed to util::Settings::configure as "--settings FILE" would. A bad file must fail with
// lang::Exception and leave the settings as they were; any other exception escapes and counts as a crash. The
// settings of a file that reads are then read by every reader of a setting that is a number or an address:
// each fails with an exception of its own kind or answers. The byte limits of the replies must be refused,
// with the setting named, when the file's member is not a JSON number of a whole value inside the limit's
// range (a string, a fraction, a negative number, 0, a number past the range), and taken when it is.

#include "ScratchFolder.h"

#include <algorithm>
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <cmath>
#include <core/GameApp.h>
#include <core/GameServerSettings.h>
#include <core/SettingRules.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lang/Exception.h>
#include <net/HttpRequest.h>
#include <string>
#include <util/JSON.h>
#include <util/SettingRule.h>
#include <util/Settings.h>

namespace {

enum class Verdict { Take, Refuse };

/// What a reader of the whole-number setting `rule` must do with `value`, the setting's member of the
/// file: take a JSON number whose value is whole and inside the rule's range (12 or 12.0 alike), refuse
/// any other number, a string or any other type.
Verdict wholeNumberVerdict(const util::SettingRule& rule, const util::JSON& value) {
    if (!value.isNumber()) {
        return Verdict::Refuse;
    }
    const double number = value.getDouble();
    const bool whole = std::isfinite(number) && std::floor(number) == number;
    return whole && number >= static_cast<double>(rule.min) && number <= static_cast<double>(rule.max)
               ? Verdict::Take
               : Verdict::Refuse;
}

/// The settings file of this input, as JSON; null when it does not read as an object.
util::JSON s_file;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void checkVerdict(const util::SettingRule& rule, bool refused, const std::string& message) {
    if (!s_file.isObject() || !s_file.has(rule.key)) {
        return;
    }
    const std::string key = rule.key;
    if (refused && message.find("\"" + key + "\"") == std::string::npos) {
        fail("The refusal of " + key + " does not name it: " + message);
    }
    const Verdict verdict = wholeNumberVerdict(rule, s_file.get(key));
    if ((verdict == Verdict::Take) == refused) {
        fail(key + " = " + s_file.get(key).toString(false) + " was " + (refused ? "refused" : "taken"));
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
    checkVerdict(net::HttpRequest::REPLY_LIMIT_SETTING,
                 message.find(net::HttpRequest::REPLY_LIMIT_SETTING.key) != std::string::npos, message);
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
    checkVerdict(nimbl::CloudSettings::VIDEO_REPLY_LIMIT_SETTING, refused, message);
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
        util::Settings::instance().check(settingRules());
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
    s_file = util::JSON();
    try {
        s_file.parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        s_file = util::JSON();
    }
    checkReplyLimit();
    checkVideoLimit();
    readTheOthers();
    return 0;
}
