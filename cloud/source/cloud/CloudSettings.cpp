/*
 * Reads the cloud's settings and reports a missing or unusable one as a CloudServiceException, so
 * callers have one type to catch. The texts go through required(), the whole numbers through
 * checked().
 */
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <lang/Exception.h>
#include <util/Settings.h>

namespace nimbl {

namespace {

std::string required(const std::string& key) {
    const util::Settings& settings = util::Settings::instance();
    if (!settings.has(key))
        throw CloudServiceException("Setting \"" + key + "\" is not set");
    return settings.getString(key);
}

/// The whole number of `rule`. @throws nimbl::CloudServiceException when outside the rule.
std::int64_t checked(const util::SettingRule& rule) {
    try {
        return util::Settings::instance().getWholeNumber(rule);
    } catch (const lang::Exception& e) {
        throw CloudServiceException(e.what());
    }
}

} // namespace

std::string CloudSettings::serverUrl() {
    return required("cloudAddress");
}

std::string CloudSettings::clientId() {
    return required("clientId");
}

std::string CloudSettings::clientSecret() {
    return required("clientSecret");
}

std::string CloudSettings::clientVersion() {
    return required("clientVersion");
}

int CloudSettings::keyDerivationIterations() {
    // Called only for its exception: a missing key fails here as "not set" before the number is
    // read. The text it returns is dropped.
    required(KEY_DERIVATION_ITERATIONS_SETTING.key);
    // The cast relies on the rule keeping the number within the range of int.
    return static_cast<int>(checked(KEY_DERIVATION_ITERATIONS_SETTING));
}

bool CloudSettings::allowsLoopbackHttp() {
    try {
        return util::Settings::instance().getBool(LOOPBACK_HTTP_SETTING);
    } catch (const lang::Exception& e) {
        throw CloudServiceException(e.what());
    }
}

std::uint64_t CloudSettings::videoReplyLimit() {
    return static_cast<std::uint64_t>(checked(VIDEO_REPLY_LIMIT_SETTING));
}

} // namespace nimbl
