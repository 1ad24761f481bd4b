#include "pf/linux/AppDataJSON.h"

#include <cctype>
#include <limits>
#include <pf/AppSettings.h>
#include <util/JSONSchema.h>

namespace pf {

namespace {

const char* const USER_SETTINGS_FILE = "usersettings.json";

/// The range of a number among the settings: any finite one.
constexpr double LOWEST = std::numeric_limits<double>::lowest();
constexpr double HIGHEST = std::numeric_limits<double>::max();

/// A value of the user's settings: read as a bool, whatever its type (getBoolean()); a number is finite.
const util::Schema SETTING = util::Schema::any().where([](const util::JSON& value) {
    if (!value.isNumber()) {
        return std::string();
    }
    try {
        util::readReal(value, LOWEST, HIGHEST, "");
        return std::string();
    } catch (const util::BadMember&) {
        return std::string("is out of range");
    }
});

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
    /// The settings as the file holds them now, those that read: an Object, empty when there are none
    /// (detail::readUserJSON() says how the user's file is taken, and that it is never moved).
    static util::JSON load() { return detail::readUserJSON(USER_SETTINGS_FILE, SETTING); }

    /// The settings as the file held them when this object was made.
    const util::JSON settings = load();
};

AppSettings::AppSettings() : m_impl(new AppSettingsImpl) {}

AppSettings::~AppSettings() = default;

bool AppSettings::isBoolean(const std::string& key) const {
    const util::JSON& settings = m_impl->settings;
    return settings.has(key) && !settings.get(key).isNull();
}

bool AppSettings::getBoolean(const std::string& key) const {
    const util::JSON& settings = m_impl->settings;
    if (!settings.has(key)) {
        return false;
    }
    const util::JSON& value = settings.get(key);
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
        return value.getBool();
    case util::JSON::TYPE_NUMBER:
        return util::readReal(value, LOWEST, HIGHEST, key) != 0.0;
    case util::JSON::TYPE_STRING:
        return textReadsTrue(value.getString());
    default:
        return false;
    }
}

} // namespace pf
