#include "pf/linux/AppDataJSON.h"

#include <cctype>
#include <io/IOException.h>
#include <lang/Log.h>
#include <pf/AppSettings.h>

namespace pf {

namespace {

const char* const USER_SETTINGS_FILE = "usersettings.json";

/// Whether `text` reads as true: after blanks, a sign and zeros, "Y", "y", "T", "t" or a digit 1 to 9.
bool textReadsTrue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace

class AppSettings::AppSettingsImpl : public lang::Object {
public:
    /// The settings as the file holds them now: an Object, empty when there are none.
    static util::JSON load() {
        try {
            util::JSON settings = detail::readAppDataJSON(USER_SETTINGS_FILE);
            if (settings.isObject()) {
                return settings;
            }
            if (!settings.isNull()) {
                lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                               "Ignoring %s: not a JSON object", USER_SETTINGS_FILE);
            }
        } catch (const io::IOException& e) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s", e.what());
        }
        return util::JSON(util::JSON::Members());
    }
};

AppSettings::AppSettings() : m_impl(new AppSettingsImpl) {}

AppSettings::~AppSettings() = default;

bool AppSettings::isBoolean(const std::string& key) const {
    const util::JSON settings = AppSettingsImpl::load();
    return settings.has(key) && !settings.get(key).isNull();
}

bool AppSettings::getBoolean(const std::string& key) const {
    const util::JSON settings = AppSettingsImpl::load();
    if (!settings.has(key)) {
        return false;
    }
    const util::JSON& value = settings.get(key);
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
        return value.getBool();
    case util::JSON::TYPE_NUMBER:
        return value.getDouble() != 0.0;
    case util::JSON::TYPE_STRING:
        return textReadsTrue(value.getString());
    default:
        return false;
    }
}

} // namespace pf
