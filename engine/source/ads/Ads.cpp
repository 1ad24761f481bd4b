/*
 * Holds the free functions of the ads bridge and the one main presenter. Targeting parameters
 * become a single line of text, the logging switch is set for the bridge and the current mediation
 * package together, and bridge events go to analytics under the package's name.
 */
#include "ads/AdLogger.h"
#include "ads/BridgeDelegates.h"

#include <ads/AdPresenter.h>
#include <ads/Ads.h>
#include <ads/MediationPackage.h>
#include <cstdlib>
#include <lang/Log.h>

namespace ads {

namespace {

// The text counts as a number only if strtod reads it to its very end: "12.5" does, "12a" and ""
// do not.
bool isNumber(const std::string& value) {
    const char* begin = value.c_str();
    char* end = nullptr;
    std::strtod(begin, &end);
    return end != begin && end == begin + value.size();
}

/// `value` in single quotes, its quotes and backslashes escaped.
std::string quoted(const std::string& value) {
    std::string text = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "'";
}

} // namespace

// Pairs come out in the map's key order: {"age": "30", "city": "O'Hara"} gives
// age=30,city='O\'Hara'. No parameters give an empty text.
std::string formatTargetingParams(const std::map<std::string, std::string>& params) {
    std::string text;
    for (const auto& [key, value] : params) {
        if (!text.empty()) {
            text += ",";
        }
        text += key + "=" + (isNumber(value) ? value : quoted(value));
    }
    return text;
}

// The switch is set before the version line is logged, so turning logging on writes that line and
// turning it off does not.
void setSdkLoggingEnabled(bool enabled) {
    AdLogger::setEnabled(enabled);
    const std::shared_ptr<MediationPackage> package = MediationPackage::current();
    package->setLogLevel(enabled ? MediationPackage::LOG_LEVEL_VERBOSE : MediationPackage::LOG_LEVEL_QUIET);
    AdLogger::log("Mediation package version %s", package->version().c_str());
}

bool isSdkLoggingEnabled() {
    return AdLogger::isEnabled();
}

AdPresenter& AdPresenter::main() {
    static AdPresenter presenter;
    return presenter;
}

void logAdEvent(const char* suffix, const char* adType, const std::optional<std::string>& network,
                const char* success) {
    std::map<std::string, std::string> parameters{{"AdType", adType}};
    if (network) {
        parameters["Network"] = *network;
    }
    if (success) {
        parameters["Success"] = success;
    }
    // The suffix is joined straight to the package's name, so "AdShown" ends the event's name.
    lang::analytics::log(MediationPackage::current()->name() + suffix, parameters);
}

void logNullListener() {
    lang::log::log("Ads", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "listener == null");
}

} // namespace ads
