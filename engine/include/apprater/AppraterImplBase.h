#pragma once

#include <apprater/Apprater.h>
#include <apprater/AppraterAlertBoxListener.h>
#include <cstdint>
#include <functional>
#include <limits>
#include <pf/AlertBox.h>
#include <string>

namespace apprater {

/// The rules and the records of the rating prompt behind apprater::Apprater.
///
/// Each registry operation opens its own util::RegistryAccessor on the member "zelmar" / "Apprater" (both
/// made on first write) and ends it at once, which writes the registry back; nothing holds the registry
/// across steps.
///
/// The stored numbers are read through the checked reads of util/JSONNumbers.h, within the ranges below. A
/// stored value that is refused there (another type, a fraction where a count belongs, a number out of its
/// range) reads as the fallback, as a first start would, and each such read is logged as a WARNING naming
/// it; the next write of its key replaces it.
class AppraterImplBase {
public:
    /// The range of the stored counts, "tryCount" and "promptCount": whole numbers from 0 to one below the
    /// largest int, so that counting one more still fits an int.
    static constexpr std::int64_t MIN_STORED_COUNT = 0;
    static constexpr std::int64_t MAX_STORED_COUNT = std::numeric_limits<int>::max() - 1;

    /// The range of the stored time, "storedTime", in seconds since 1970: any finite number. Its difference
    /// from the current time is taken as a double, which never overflows into undefined behaviour.
    static constexpr double MIN_STORED_TIME = std::numeric_limits<double>::lowest();
    static constexpr double MAX_STORED_TIME = std::numeric_limits<double>::max();

    /// Counts one try; the first try of a waiting period ("tryCount" 0) also starts it ("storedTime" = now).
    static void addTry();

    /// Whether the rules of the last check() call for a prompt now.
    static bool needToPrompt();

    /// Shows the rating alert: no title, `message`, the custom buttons `yesText`, `laterText`, `noText`.
    static void prompt(const std::string& message, const std::string& yesText, const std::string& noText,
                       const std::string& laterText, const std::function<void(Apprater::Result)>& callback,
                       const std::string& reason);

    /// Records the answer: restarts the waiting period, counts the prompt, logs the analytics event
    /// "AppRater", sets the answer's flag ("yes" then calls `launchRating`; "later" restarts the tries) and
    /// finally calls `callback` when it is set.
    static void userAnswered(Apprater::Result result, const std::function<void(Apprater::Result)>& callback,
                             std::function<void()>& launchRating);

    /// @name Registry values under "zelmar" / "Apprater"
    /// The store operations set the value of `key`. Each read returns the value of `key` when it holds one
    /// of the kind asked for, else `fallback`: getStoredBool() a Bool, getStoredInt() a whole number from
    /// MIN_STORED_COUNT to MAX_STORED_COUNT, getStoredDouble() a number from MIN_STORED_TIME to
    /// MAX_STORED_TIME. An absent or null value reads as `fallback` quietly; any other refused one is logged.
    /// @{
    static void storeDouble(const std::string& key, double value);
    static void storeBool(const std::string& key, bool value);
    static void storeInt(const std::string& key, int value);
    static bool getStoredBool(const std::string& key, bool fallback);
    static int getStoredInt(const std::string& key, int fallback);
    static double getStoredDouble(const std::string& key, double fallback);
    /// @}

    /// The current time in seconds since 1970, from the clock of apprater::Apprater::setClock.
    static double now();

private:
    friend class Apprater;
    friend class AppraterAlertBoxListener;

    static Apprater::Config sm_usedConfig;
    static std::string sm_promptReason;
    static pf::AlertBox sm_alertBox;
    static AppraterAlertBoxListener sm_alertBoxListener;
    static std::function<void(Apprater::Result)> sm_callback;
    static std::function<void()> sm_launchRating;
    static std::function<double()> sm_clock;
};

} // namespace apprater
