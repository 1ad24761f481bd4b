#pragma once

#include <cstdint>

namespace util {

/// What the value of one setting (util::Settings) must be: a whole number within a range, a Bool, or a text
/// of so many hexadecimal digits (a key); and the value a run without the setting uses, or, for a key, that
/// the run needs it. The code that reads a setting states its rule once, beside its reader, and reads it
/// through the rule (Settings::getWholeNumber(), Settings::getBool()); the program checks the rules of all
/// its settings at start (Settings::check()), so that a bad or missing value stops the run before it starts,
/// named, instead of failing later under another name.
///
/// ```
/// static constexpr util::SettingRule REPLY_LIMIT =
///     util::SettingRule::wholeNumber("jsonReplyLimitBytes", 1, 64 << 20, 65536);
/// const std::int64_t bytes = util::Settings::instance().getWholeNumber(REPLY_LIMIT);
/// ```
struct SettingRule {
    enum Type { WHOLE_NUMBER, BOOL, HEX_DIGITS };

    /// A whole number from `min` to `max`; `fallback` when no place has the setting.
    static constexpr SettingRule wholeNumber(const char* key, std::int64_t min, std::int64_t max,
                                             std::int64_t fallback) {
        return SettingRule{key, WHOLE_NUMBER, min, max, fallback, false};
    }

    /// true or false; `fallback` when no place has the setting.
    static constexpr SettingRule boolean(const char* key, bool fallback) {
        return SettingRule{key, BOOL, 0, 1, fallback ? 1 : 0, false};
    }

    /// Exactly `digits` hexadecimal digits, in either case. It has no fallback: its reader needs it, so a
    /// check refuses a run without it as it refuses a bad value (`needed`).
    static constexpr SettingRule hexDigits(const char* key, std::int64_t digits) {
        return SettingRule{key, HEX_DIGITS, digits, digits, 0, true};
    }

    /// This rule for a program that shares the settings of one that reads the setting, but does not read it
    /// itself: a bad value is refused all the same, while a run without the setting goes ahead.
    constexpr SettingRule whenGiven() const {
        SettingRule rule = *this;
        rule.needed = false;
        return rule;
    }

    const char* key;
    Type type;
    /// WHOLE_NUMBER: the least and the greatest value allowed; HEX_DIGITS: the number of digits, twice.
    std::int64_t min;
    std::int64_t max;
    /// The value without the setting; for a BOOL, 1 for true.
    std::int64_t fallback;
    /// Whether a run without the setting is refused: a HEX_DIGITS rule's reader has no fallback.
    bool needed = false;
};

} // namespace util
