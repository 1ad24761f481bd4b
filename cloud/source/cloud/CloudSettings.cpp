#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <limits>
#include <util/Settings.h>

namespace nimbl {

namespace {

std::string required(const std::string& key) {
    const util::Settings& settings = util::Settings::instance();
    if (!settings.has(key))
        throw CloudServiceException("Setting \"" + key + "\" is not set");
    return settings.getString(key);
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
    const std::string key = "keyDerivationIterations";
    required(key);
    std::int64_t value = 0;
    try {
        value = util::Settings::instance().getInt(key, 0);
    } catch (const std::exception& e) {
        throw CloudServiceException(e.what());
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw CloudServiceException("Setting \"" + key + "\" is out of range");
    return static_cast<int>(value);
}

bool CloudSettings::allowsLoopbackHttp() {
    return util::Settings::instance().getString("cloudLoopbackHttp", "false") == "true";
}

std::uint64_t CloudSettings::videoReplyLimit() {
    const std::string key = "videoReplyLimitBytes";
    std::int64_t value = 0;
    try {
        value = util::Settings::instance().getInt(key, std::int64_t(64) << 20);
    } catch (const std::exception&) {
        value = 0;
    }
    if (value < 1)
        throw CloudServiceException("Setting \"" + key + "\" must be a whole number of bytes above 0");
    return static_cast<std::uint64_t>(value);
}

} // namespace nimbl
