#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <util/SettingRule.h>
#include <vector>

namespace util {

/// The settings of a run: the addresses, identifiers and secrets that never stand in code.
///
/// A key is looked up in three places, and the first that has it wins:
///
/// 1. set(), for tests and for a shell option that names one setting;
/// 2. the environment, one variable per key: "ZELMAR_" and then the key's words in upper case joined by "_",
///    each upper-case letter of the key starting a word ("registryKey" is ZELMAR_REGISTRY_KEY, "clientId" is
///    ZELMAR_CLIENT_ID; so spell acronyms as words: "storeIdIos", not "storeIdIOS");
/// 3. the settings file: a JSON Object whose members are Strings, Numbers or Bools, named by "--settings
/// FILE"
///    (or "--settings=FILE") on the command line, or else by $ZELMAR_SETTINGS.
///
/// A Number is kept as its JSON text and a Bool as "true" or "false". A setting with a rule
/// (util::SettingRule) is read through it: in the file, a whole number is a Number without a fraction (12.0
/// is whole) and a Bool is true or false, never a String; an environment variable or set() gives the same
/// JSON text ("65536", "true"). The committed development file, settings/development.json, holds obviously
/// fake values pointing at the local fake game server; a real file is handed to the program at run time.
///
/// | key             | text form                                                                 |
/// |-----------------|---------------------------------------------------------------------------|
/// | "registryKey"   | the 32-byte key of the persistent registry as 64 hexadecimal digits; needed |
///
/// A key whose name ends in "Key", "Secret", "Salt", "Token" or "Password" is secret (isSecret()): no
/// message, exception or dump made here shows its value, and callers must not log what they read.
///
/// ```
/// util::Settings::instance().configure(argc, argv); // once, in the shell, before other threads start
/// std::string salt = util::Settings::instance().getString("requestSalt");
/// ```
///
/// There is one process-wide instance. Reads are safe from any thread at any time; configure(), set() and
/// reset() replace values atomically, but are meant for start-up and tests.
class Settings {
public:
    /// The process-wide settings; empty until configure() or set().
    static Settings& instance();

    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    /// Replaces every setting with those of this run: the settings file named by the arguments or by
    /// $ZELMAR_SETTINGS (none when neither names one) and the environment as it is now. Other arguments are
    /// ignored. On failure the settings stay as they were.
    /// @throws lang::Exception for "--settings" without a file name, for a file that is not JSON (the message
    ///         names the file, the reason and the line, never the text) or whose members are not all Strings,
    ///         Numbers or Bools, and "Cannot read the settings file <path>: <why>" when the file cannot be
    ///         read through io::readInputFile(), also when it is not a regular file or is above
    ///         io::bounds::SETTINGS_FILE.
    void configure(int argc, const char* const argv[]);

    /// Sets one value, which wins over the environment and the file until the next configure() or reset().
    void set(const std::string& key, const std::string& value);

    /// Forgets every setting, as at start.
    void reset();

    /// Whether any of the three places has `key`.
    bool has(const std::string& key) const;

    /// Where the value of `key` that wins comes from, as a refusal of it names it: its environment variable
    /// ("ZELMAR_GAME_SERVER_ADDRESS") or the settings file's path as given; empty when set() gave it or no
    /// place has it.
    std::string origin(const std::string& key) const;

    /// The value of `key`. @throws lang::Exception "Setting "<key>" is not set".
    std::string getString(const std::string& key) const;

    /// The value of `key`, or `fallback` when no place has it.
    std::string getString(const std::string& key, const std::string& fallback) const;

    /// The value of `key` as a decimal integer, or `fallback` when no place has it.
    /// @throws lang::Exception "Setting "<key>" is not an integer" when the text is not one.
    std::int64_t getInt(const std::string& key, std::int64_t fallback) const;

    /// The whole number `rule` asks for, or its fallback when no place has the setting.
    /// @throws lang::Exception "Setting "<key>" must be a whole number from <min> to <max>", naming the
    ///         environment variable or the file it came from, for a value that is not one.
    std::int64_t getWholeNumber(const SettingRule& rule) const;

    /// The Bool `rule` asks for, or its fallback when no place has the setting.
    /// @throws lang::Exception "Setting "<key>" must be true or false", naming where it came from, for any
    ///         other value.
    bool getBool(const SettingRule& rule) const;

    /// Reads every setting of `rules` through its rule, so that a bad value is refused before anything
    /// uses it, and so is a missing one that its rule says is needed (SettingRule::needed).
    /// @throws lang::Exception as the reads do, for the first bad value in the order given; for a HEX_DIGITS
    ///         setting "Setting "<key>" must be <n> hexadecimal digits", naming where it came from but never
    ///         the value; for a needed setting that no place has "Setting "<key>" is not set: give <n>
    ///         hexadecimal digits in the settings file or in <its environment variable>".
    void check(const std::vector<SettingRule>& rules) const;

    /// One line "<key>: <value>" per key of the file or of set(), by key, with the value that wins (the
    /// environment's when it overrides) and "(secret)" in place of every secret value. Keys that only the
    /// environment has are not listed.
    std::string describe() const;

    /// The environment variable that overrides `key`: "registryKey" gives "ZELMAR_REGISTRY_KEY".
    static std::string environmentName(const std::string& key);

    /// Whether the value of `key` is secret: its name ends in "key", "secret", "salt", "token" or
    /// "password", in any case ("registryKey", "clientSecret", "requestSalt").
    static bool isSecret(const std::string& key);

private:
    using Values = std::map<std::string, std::string>;

    /// The winning value of `key`; the caller holds m_mutex.
    std::optional<std::string> find(const std::string& key) const;

    /// A value as a rule reads it.
    struct Found {
        std::string text;
        bool isString = false; ///< a String of the file, which is never a number or a Bool
        std::string origin;    ///< the environment variable or the file it came from; empty for set()
    };
    /// The winning value of `key` and where it came from.
    std::optional<Found> lookUp(const std::string& key) const;

    /// @throws lang::Exception when the HEX_DIGITS setting of `rule` is there but not its digits, or when it
    ///         is needed and not there.
    void checkHexDigits(const SettingRule& rule) const;

    mutable std::shared_mutex m_mutex;
    Values m_set;                        ///< from set()
    Values m_environment;                ///< the ZELMAR_ variables at the last configure(), by variable name
    Values m_file;                       ///< from the settings file
    std::set<std::string> m_fileStrings; ///< the keys whose value in the file is a String
    std::string m_path;                  ///< the settings file; empty for none
};

} // namespace util
