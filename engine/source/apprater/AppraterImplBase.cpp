/*
 * Decides when to ask for a rating and records the answer, with its counters, flags and time kept
 * in the registry under zelmar.Apprater. addTry counts a use, needToPrompt compares the stored
 * values with the configuration, and prompt shows the alert. The answer comes back later in
 * userAnswered, so the reason, callback and launcher wait in statics until then. Reads fall back
 * to a default on missing or refused values, and writes that the registry rejects are only logged.
 */
#include <apprater/AppraterImplBase.h>
#include <ctime>
#include <lang/Format.h>
#include <lang/Log.h>
#include <map>
#include <optional>
#include <util/JSONNumbers.h>
#include <util/RegistryAccessor.h>

namespace apprater {

Apprater::Config AppraterImplBase::sm_usedConfig;
std::string AppraterImplBase::sm_promptReason;
pf::AlertBox AppraterImplBase::sm_alertBox;
// Static because the alert is given a pointer to it, which must still be valid when the alert is
// dismissed after prompt() has returned.
AppraterAlertBoxListener AppraterImplBase::sm_alertBoxListener;
std::function<void(Apprater::Result)> AppraterImplBase::sm_callback;
std::function<void()> AppraterImplBase::sm_launchRating;
std::function<double()> AppraterImplBase::sm_clock;

namespace {

constexpr double SECONDS_PER_DAY = 86400.0;

/// The value under `key` of the registry member "zelmar" / "Apprater", when there is one.
std::optional<util::JSON> storedValue(const std::string& key) {
    util::RegistryAccessor accessor;
    const util::JSON& registry = accessor.registry();
    // Each level is tested before it is entered, so a missing or wrongly typed parent gives
    // nullopt.
    if (registry.hasObject("zelmar") && registry.get("zelmar").hasObject("Apprater") &&
        registry.get("zelmar").get("Apprater").has(key)) {
        return registry.get("zelmar").get("Apprater").get(key);
    }
    return std::nullopt;
}

/// The value under `key` read by `read`, which throws util::BadMember to refuse it; `fallback` when there is
/// none, when it is null, or when `read` refuses it, which is logged.
template <class T, class Read>
T readStored(const std::string& key, T fallback, Read read) {
    const std::optional<util::JSON> value = storedValue(key);
    if (!value || value->isNull()) {
        return fallback;
    }
    try {
        // The full path, such as zelmar.Apprater.tryCount, is passed along so that a refusal can
        // name the member.
        return read(*value, "zelmar.Apprater." + key);
    } catch (const util::BadMember& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Rating prompt reads a stored value as its fallback: %s", e.what());
        return fallback;
    }
}

// Returns nothing about a failed write, so callers carry on as if the value had been stored.
void store(const std::string& key, util::JSON value) {
    util::RegistryAccessor accessor;
    try {
        accessor.registry()["zelmar"]["Apprater"][key] = std::move(value);
    } catch (const util::JSON::JSONException& e) {
        // "zelmar" or "Apprater" holds something other than an Object.
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Rating prompt cannot store %s: %s", key.c_str(), e.what());
    }
}

} // namespace

void AppraterImplBase::addTry() {
    const int tries = getStoredInt("tryCount", 0);
    // The waiting time starts with the first try. A LATER answer sets tryCount back to 0, so the
    // next try stamps the time again and daysAfterLater runs from that try, not from the answer.
    if (tries == 0) {
        storeDouble("storedTime", now());
    }
    storeInt("tryCount", tries + 1);
}

bool AppraterImplBase::needToPrompt() {
    const double currentTime = now();
    const bool declined = getStoredBool("userHasDeclined", false);
    const bool rated = getStoredBool("userHasRated", false);
    const bool later = getStoredBool("userPromptedLater", false);
    const int tries = getStoredInt("tryCount", 0);
    // Without a stored time the elapsed time is 0, so the prompt waits unless the required days
    // are 0 or less.
    const double storedTime = getStoredDouble("storedTime", currentTime);
    // Yes and no are both final: neither later tries nor elapsed days bring the question back.
    if (declined || rated) {
        return false;
    }
    const int triesNeeded = later ? sm_usedConfig.triesAfterLater : sm_usedConfig.triesUntilPrompt;
    const double daysNeeded = later ? sm_usedConfig.daysAfterLater : sm_usedConfig.daysUntilPrompt;
    // Both limits must be met. With 3 tries and 3 days required, a third try 259200 seconds after
    // the stored time gives 259200 / 86400 = 3 and passes. A clock set back makes the difference
    // negative, which only delays the prompt.
    return tries >= triesNeeded && (currentTime - storedTime) / SECONDS_PER_DAY >= daysNeeded;
}

// The callback parameter is left unnamed because it is not used here; the listener takes the
// callback from sm_callback, which Apprater::prompt sets.
void AppraterImplBase::prompt(const std::string& message, const std::string& yesText,
                              const std::string& noText, const std::string& laterText,
                              const std::function<void(Apprater::Result)>&, const std::string& reason) {
    sm_promptReason = reason;
    // The order yes, later, no must match the ANSWERS table of AppraterAlertBoxListener, which
    // maps buttons by position.
    sm_alertBox.setCustomButtons({yesText, laterText, noText});
    sm_alertBox.show("", message, pf::AlertBox::BUTTONS_CUSTOM, &sm_alertBoxListener);
}

void AppraterImplBase::userAnswered(Apprater::Result result,
                                    const std::function<void(Apprater::Result)>& callback,
                                    std::function<void()>& launchRating) {
    storeDouble("storedTime", now());
    // Counts answers, not alerts shown: the first answer gives times_seen 1, and a dismissal
    // without a custom button adds nothing.
    const int count = getStoredInt("promptCount", 0) + 1;
    storeInt("promptCount", count);

    std::map<std::string, std::string> parameters;
    parameters["times_seen"] = lang::Format("{0}", count).format();
    parameters["app_rating_launched"] = result == Apprater::YES ? "1" : "0";
    parameters["answer"] = result == Apprater::YES ? "YES" : result == Apprater::NO ? "NO" : "LATER";
    parameters["shown_because"] = sm_promptReason;
    lang::analytics::log("AppRater", parameters);

    switch (result) {
    case Apprater::YES:
        // Stored before the launcher runs, so the answer is kept even if opening the store throws.
        storeBool("userHasRated", true);
        if (launchRating) {
            launchRating();
        }
        break;
    case Apprater::NO:
        storeBool("userHasDeclined", true);
        break;
    case Apprater::LATER:
        storeBool("userPromptedLater", true);
        // Starts the count anew for triesAfterLater, and also makes the next addTry restart the
        // waiting time.
        storeInt("tryCount", 0);
        break;
    }
    // Runs last, so a callback that looks at the stored state already sees this answer.
    if (callback) {
        callback(result);
    }
}

void AppraterImplBase::storeDouble(const std::string& key, double value) {
    store(key, value);
}

void AppraterImplBase::storeBool(const std::string& key, bool value) {
    store(key, value);
}

void AppraterImplBase::storeInt(const std::string& key, int value) {
    store(key, value);
}

bool AppraterImplBase::getStoredBool(const std::string& key, bool fallback) {
    return readStored(key, fallback, [](const util::JSON& value, const std::string& name) {
        // Only a real boolean is accepted; a number such as 1 is refused and read as the fallback.
        if (value.getType() != util::JSON::TYPE_BOOL) {
            throw util::BadMember(name, "is not a boolean");
        }
        return value.getBool();
    });
}

int AppraterImplBase::getStoredInt(const std::string& key, int fallback) {
    return readStored(key, fallback, [](const util::JSON& value, const std::string& name) {
        // The range is given to the reader before the cast, so a value outside it is refused
        // instead of being narrowed to int.
        return static_cast<int>(util::readInteger(value, MIN_STORED_COUNT, MAX_STORED_COUNT, name));
    });
}

double AppraterImplBase::getStoredDouble(const std::string& key, double fallback) {
    return readStored(key, fallback, [](const util::JSON& value, const std::string& name) {
        return util::readReal(value, MIN_STORED_TIME, MAX_STORED_TIME, name);
    });
}

double AppraterImplBase::now() {
    // A replacement clock must count seconds from the same origin on every run, because its values
    // are stored and compared with later ones.
    return sm_clock ? sm_clock() : static_cast<double>(std::time(nullptr));
}

} // namespace apprater
