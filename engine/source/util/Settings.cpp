/*
 * Answers lookups of settings by key from three layers: values given to set(), then environment
 * variables, then a JSON settings file. configure() fills the last two and empties the first; the
 * getters then search the layers in that order and keep the first hit as text. Typed getters parse
 * that text on each call, and check() runs them over a list of rules so that a bad value is
 * refused early. A single mutex guards all layers, shared for lookups and exclusive for changes.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Exception.h>
#include <lang/log/OutsideText.h>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <util/Settings.h>
#include <utility>

namespace util {

namespace {

constexpr std::string_view ENVIRONMENT_PREFIX = "ZELMAR_";
constexpr std::string_view SETTINGS_OPTION = "--settings";

/// The file named by "--settings FILE" or "--settings=FILE", else by $ZELMAR_SETTINGS; empty for none.
std::string settingsPath(int argc, const char* const argv[]) {
    // Starts at 1 because argv[0] is the program's name. The first match wins, so a second
    // --settings is ignored.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == SETTINGS_OPTION) {
            if (i + 1 >= argc) {
                throw lang::Exception(lang::Format("Option --settings needs a file name"));
            }
            return argv[i + 1];
        }
        // Matches at position 0 only. "--settings=a.json" gives "a.json", and "--settings=" gives
        // an empty path, which means no file even when the environment variable names one.
        if (argument.rfind("--settings=", 0) == 0) {
            return std::string(argument.substr(SETTINGS_OPTION.size() + 1));
        }
    }
    const char* fromEnvironment = std::getenv("ZELMAR_SETTINGS");
    return fromEnvironment ? fromEnvironment : "";
}

/// Every variable of the environment whose name starts with "ZELMAR_".
std::map<std::string, std::string> zelmarVariables() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        const size_t equals = text.find('=');
        // Splits at the first '=', so a value may contain further ones. ZELMAR_SETTINGS is
        // collected too and therefore answers for a key named "settings".
        if (equals != std::string_view::npos &&
            text.substr(0, ENVIRONMENT_PREFIX.size()) == ENVIRONMENT_PREFIX) {
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return variables;
}

/// The members of the settings file at `path` as texts; the keys of its Strings go to `strings`.
std::map<std::string, std::string> readSettingsFile(const std::string& path, std::set<std::string>& strings) {
    std::string text;
    try {
        text = io::readInputFile(path, io::bounds::SETTINGS_FILE);
    } catch (const io::FileRefusal& e) {
        throw lang::Exception(lang::Format("Cannot read the settings file {0}: {1}", path, e.why()));
    }
    JSON file;
    try {
        file.parseStrict(text);
    } catch (const JSON::ParseError& e) {
        // The parse error's own message quotes the text, which may hold secrets.
        if (e.getReason().empty()) {
            throw lang::Exception(lang::Format("Settings file {0} is not JSON", path));
        }
        throw lang::Exception(
            lang::Format("Settings file {0} is not JSON: {1} on line {2}", path, e.getReason(), e.getLine()));
    }
    if (!file.isObject()) {
        throw lang::Exception(lang::Format("Settings file {0} does not hold a JSON object", path));
    }
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : file.getObject()) {
        switch (value.getType()) {
        case JSON::TYPE_STRING:
            values.emplace(key, value.getString());
            // Once stored as text, the string "5" and the number 5 look alike; this set keeps them
            // apart for the getters that insist on a type.
            strings.insert(key);
            break;
        case JSON::TYPE_NUMBER:
        case JSON::TYPE_BOOL:
            values.emplace(key, value.toString());
            break;
        // A null, array or object refuses the whole file, not just that member.
        default:
            throw lang::Exception(lang::Format("Setting \"{0}\" in {1} is not a string, number or bool",
                                               lang::log::outside(key), path));
        }
    }
    return values;
}

/// The one JSON value that `text` holds, or Null when it holds none.
JSON parsed(const std::string& text) {
    JSON value;
    try {
        value.parseStrict(text);
    } catch (const JSON::ParseError&) {
        // A text that is itself null gives the same result; callers treat both as a value of the
        // wrong type.
        return JSON();
    }
    return value;
}

/// The refusal of a value of `rule`'s setting that came from `origin` (empty: from Settings::set()); `must`
/// says what the value must be.
lang::Exception badSetting(const SettingRule& rule, const std::string& origin, const std::string& must) {
    // The message tells where the value came from, as in "(from ZELMAR_LOG_LEVEL)", but does not
    // quote it, since it may be a secret.
    const std::string from = origin.empty() ? std::string() : " (from " + origin + ")";
    return lang::Exception(lang::Format("Setting \"{0}\"{1} must be {2}", rule.key, from, must));
}

} // namespace

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

void Settings::configure(int argc, const char* const argv[]) {
    // Everything that can throw for a bad option or file runs before the lock is taken, so a
    // failure leaves the previous settings untouched and readers don't wait for file access.
    std::string path = settingsPath(argc, argv);
    std::set<std::string> strings;
    Values file = path.empty() ? Values() : readSettingsFile(path, strings);
    Values environment = zelmarVariables();

    std::unique_lock lock(m_mutex);
    // Values from earlier set() calls are lost here, so overrides have to be set after
    // configure().
    m_set.clear();
    m_environment = std::move(environment);
    m_file = std::move(file);
    m_fileStrings = std::move(strings);
    m_path = std::move(path);
}

void Settings::set(const std::string& key, const std::string& value) {
    std::unique_lock lock(m_mutex);
    m_set[key] = value;
}

void Settings::reset() {
    std::unique_lock lock(m_mutex);
    m_set.clear();
    m_environment.clear();
    m_file.clear();
    m_fileStrings.clear();
    m_path.clear();
}

bool Settings::has(const std::string& key) const {
    std::shared_lock lock(m_mutex);
    return find(key).has_value();
}

// Empty for a value from set() as well as for a setting that is not set; has() tells the two
// apart.
std::string Settings::origin(const std::string& key) const {
    const std::optional<Found> found = lookUp(key);
    return found ? found->origin : std::string();
}

std::string Settings::getString(const std::string& key) const {
    std::shared_lock lock(m_mutex);
    std::optional<std::string> value = find(key);
    if (!value) {
        throw lang::Exception(lang::Format("Setting \"{0}\" is not set", key));
    }
    return std::move(*value);
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    std::shared_lock lock(m_mutex);
    // The fallback serves only for a missing setting: one that is set to an empty text returns
    // that empty text.
    return find(key).value_or(fallback);
}

std::int64_t Settings::getInt(const std::string& key, std::int64_t fallback) const {
    // The lock is held for the lookup alone; parsing works on the copy.
    const std::optional<std::string> text = [&] {
        std::shared_lock lock(m_mutex);
        return find(key);
    }();
    if (!text) {
        return fallback;
    }
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // The whole text must be consumed: "12x" stops at the x and is refused, as are an empty text,
    // a leading space or '+', and a number too large for 64 bits. Unlike getWholeNumber(), this
    // takes a quoted "12" from the file.
    if (error != std::errc() || stop != end) {
        throw lang::Exception(lang::Format("Setting \"{0}\" is not an integer", key));
    }
    return value;
}

std::int64_t Settings::getWholeNumber(const SettingRule& rule) const {
    const std::optional<Found> found = lookUp(rule.key);
    if (!found) {
        // The fallback is returned as it is, without a check against min and max.
        return rule.fallback;
    }
    // A JSON string from the file is turned into Null and so refused, even if it reads "5". Values
    // from the environment or set() carry no type, so their text is parsed.
    const JSON value = found->isString ? JSON() : parsed(found->text);
    if (value.isNumber()) {
        try {
            // A BadMember thrown here is dropped so that the refusal below, which names the origin
            // and the range, is the one reported.
            return readInteger(value, rule.min, rule.max, rule.key);
        } catch (const BadMember&) {
        }
    }
    throw badSetting(rule, found->origin,
                     "a whole number from " + std::to_string(rule.min) + " to " + std::to_string(rule.max));
}

bool Settings::getBool(const SettingRule& rule) const {
    const std::optional<Found> found = lookUp(rule.key);
    if (!found) {
        // Rules hold their fallback as a number; anything but 0 counts as true.
        return rule.fallback != 0;
    }
    const JSON value = found->isString ? JSON() : parsed(found->text);
    // Only JSON's true and false pass; 1 and 0 are numbers and are refused.
    if (value.getType() != JSON::TYPE_BOOL) {
        throw badSetting(rule, found->origin, "true or false");
    }
    return value.getBool();
}

// For this kind of rule, min is the exact number of digits, not a lower bound. A missing setting
// passes unless the rule marks it as needed.
void Settings::checkHexDigits(const SettingRule& rule) const {
    const std::optional<Found> found = lookUp(rule.key);
    if (!found) {
        if (rule.needed) {
            throw lang::Exception(lang::Format(
                "Setting \"{0}\" is not set: give {1} hexadecimal digits in the settings file or in {2}",
                rule.key, std::to_string(rule.min), environmentName(rule.key)));
        }
        return;
    }
    const std::string& text = found->text;
    const bool digitsOnly = std::all_of(
        text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    // An empty text passes the digit test, so it is the length that refuses it.
    if (!digitsOnly || static_cast<std::int64_t>(text.size()) != rule.min) {
        throw badSetting(rule, found->origin, std::to_string(rule.min) + " hexadecimal digits");
    }
}

// The values read are discarded; the calls are made for their exceptions, and the first bad
// setting ends the check.
void Settings::check(const std::vector<SettingRule>& rules) const {
    for (const SettingRule& rule : rules) {
        switch (rule.type) {
        case SettingRule::WHOLE_NUMBER:
            getWholeNumber(rule);
            break;
        case SettingRule::BOOL:
            getBool(rule);
            break;
        case SettingRule::HEX_DIGITS:
            checkHexDigits(rule);
            break;
        }
    }
}

std::string Settings::describe() const {
    std::shared_lock lock(m_mutex);
    Values keys = m_file;
    // Only the keys matter here, since find() supplies the value in force, which may come from the
    // environment. A setting given in the environment alone is not listed.
    keys.insert(m_set.begin(), m_set.end());
    std::string text;
    for (const auto& entry : keys) {
        const std::string& key = entry.first;
        // find() is used because the lock is already held and must not be taken twice by one
        // thread. It has a value for each of these keys, as they come from the layers it searches.
        text += key + ": " + (isSecret(key) ? std::string("(secret)") : *find(key)) + "\n";
    }
    return text;
}

std::string Settings::environmentName(const std::string& key) {
    std::string name(ENVIRONMENT_PREFIX);
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        // An underscore goes before each capital except at the start: "logLevel" and "LogLevel"
        // both give ZELMAR_LOG_LEVEL, and "aesKEY" gives ZELMAR_AES_K_E_Y. Keys that differ only
        // like the first two share one variable.
        if (std::isupper(byte) && name.size() > ENVIRONMENT_PREFIX.size()) {
            name += '_';
        }
        name += static_cast<char>(std::toupper(byte));
    }
    return name;
}

bool Settings::isSecret(const std::string& key) {
    std::string name = key;
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Compares the end of the name, ignoring case: "registryKey" is hidden by describe(), while
    // "keyFile" is shown. A new secret setting needs a name with one of these endings.
    for (const std::string_view word : {"key", "secret", "salt", "token", "password"}) {
        if (name.size() >= word.size() && name.compare(name.size() - word.size(), word.size(), word) == 0) {
            return true;
        }
    }
    return false;
}

// The caller must hold m_mutex. The order of the layers has to stay the same as in lookUp(), or
// has() and getString() would disagree with the typed getters.
std::optional<std::string> Settings::find(const std::string& key) const {
    if (const auto found = m_set.find(key); found != m_set.end()) {
        return found->second;
    }
    if (const auto found = m_environment.find(environmentName(key)); found != m_environment.end()) {
        return found->second;
    }
    if (const auto found = m_file.find(key); found != m_file.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<Settings::Found> Settings::lookUp(const std::string& key) const {
    // Takes the lock itself, so it must not be called with the lock held. Found gets copies of the
    // text and origin, which stay valid after the lock is released.
    std::shared_lock lock(m_mutex);
    if (const auto found = m_set.find(key); found != m_set.end()) {
        return Found{found->second, false, ""};
    }
    const std::string variable = environmentName(key);
    if (const auto found = m_environment.find(variable); found != m_environment.end()) {
        return Found{found->second, false, variable};
    }
    if (const auto found = m_file.find(key); found != m_file.end()) {
        return Found{found->second, m_fileStrings.count(key) > 0, m_path};
    }
    return std::nullopt;
}

} // namespace util
