#pragma once

#include <functional>
#include <string>

namespace apprater {

/// The rate-this-app prompt: counts how often the application reached a chosen page and since when, decides
/// when to ask the user for a rating, asks with a three-button alert and remembers the answer across runs.
///
/// ```
/// apprater::Apprater::Config rules;
/// rules.appId = util::Settings::instance().getString("storeAppId");
/// if (apprater::Apprater::check(rules)) {
///     apprater::Apprater::prompt("Please rate me 5 stars?", "Rate now!", "Never", "Ask me later", nullptr,
///     "");
/// }
/// ```
///
/// The counters and the answer live in the registry (util::RegistryAccessor) under "zelmar" / "Apprater":
/// "tryCount", "storedTime" (seconds since 1970), "promptCount", "userHasRated", "userHasDeclined" and
/// "userPromptedLater". Every answer is logged as the analytics event "AppRater" with "times_seen",
/// "app_rating_launched", "answer" and "shown_because"; "yes" opens the application's page in the store.
///
/// Main thread only.
class Apprater {
public:
    /// The rules of the prompt.
    struct Config {
        /// The store's identifier of the application, handed to pf::AppStoreLauncher.
        std::string appId;
        /// Days from the first counted try to the first prompt.
        double daysUntilPrompt = 3.0;
        /// The same once the user answered "later".
        double daysAfterLater = 7.0;
        /// Tries needed before the first prompt.
        int triesUntilPrompt = 5;
        /// Tries needed once the user answered "later".
        int triesAfterLater = 10;
    };

    /// The user's answer.
    enum Result : int {
        YES = 0,
        NO = 1,
        LATER = 2,
    };

    /// Keeps `config` as the rules in use, counts one try and tells whether the user should be asked now:
    /// never once the user rated or declined; otherwise when the tries and the days since the waiting period
    /// began both reached the rules' values (those after a "later" answer once there was one). The try is
    /// counted first, so the call that reaches the tries needed can already answer true.
    static bool check(const Config& config);

    /// Shows the alert with `message` and the buttons `yesText`, `laterText` and `noText`, left to right, and
    /// returns at once. The answer is recorded and logged with `reason` as "shown_because", "yes" opens the
    /// store's page of the application of the last check(), and then `callback` (may be empty) hears it.
    static void prompt(const std::string& message, const std::string& yesText, const std::string& noText,
                       const std::string& laterText, const std::function<void(Result)>& callback,
                       const std::string& reason);

    /// Takes the current time, in seconds since 1970, from `clock` from now on; an empty function restores
    /// the system's wall clock. For tests.
    static void setClock(std::function<double()> clock);

private:
    /// The store launch of this platform.
    class Impl;
};

} // namespace apprater
