#pragma once

#include <apprater/Apprater.h>
#include <apprater/AppraterAlertBoxListener.h>
#include <functional>
#include <pf/AlertBox.h>
#include <string>

namespace apprater {

/// The rules and the records of the rating prompt behind apprater::Apprater.
///
/// Each registry operation opens its own util::RegistryAccessor on the member "zelmar" / "Apprater" (both
/// made on first write) and ends it at once, which writes the registry back; nothing holds the registry
/// across steps. A value of another type than the one asked for reads as the fallback.
class AppraterImplBase {
public:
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
