#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/JsonConfigParser.h>
#include <cloud/Utils.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <limits>
#include <util/JSONSchema.h>

namespace nimbl {

namespace {

const char* const PARSE_ERROR = "JSON parse error when parsing service configuration";

/// The largest number a parameter may hold.
constexpr std::int64_t MAX_PARAMETER_NUMBER = std::numeric_limits<std::int64_t>::max();

/// A parameter value: a boolean, a whole number from 0 to MAX_PARAMETER_NUMBER or a string; null is an
/// absent parameter. util::Schema has no choice between types: this one is a rule of its own.
const util::Schema PARAMETER = util::Schema::any().where([](const util::JSON& value) -> std::string {
    static const util::Schema NUMBER = util::Schema::integer(0, MAX_PARAMETER_NUMBER);
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
    case util::JSON::TYPE_STRING:
        return "";
    case util::JSON::TYPE_NUMBER:
        try {
            NUMBER.check(value);
            return "";
        } catch (const util::BadMember&) {
            return "is not a whole number from 0 to 2^63 - 1";
        }
    default:
        return "is not a boolean, a number or a string";
    }
});

/// One service: its name, its address and its parameters.
const util::Schema SERVICE = util::Schema::object({
    util::Schema::required("name", util::Schema::nonEmptyString()),
    util::Schema::required("url", util::Schema::string()),
    util::Schema::optional("parameters", util::Schema::map(PARAMETER)),
});

/// A service configuration reply, and the cached copy of one.
const util::Schema CONFIGURATION = util::Schema::object({
    util::Schema::required("services", util::Schema::array(SERVICE)),
});

/// A parameter value as text; `value` follows PARAMETER and is not null.
std::string parameterText(const util::JSON& value) {
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
        return Utils::boolean_to_string(value.getBool());
    case util::JSON::TYPE_NUMBER:
        return std::to_string(util::readInteger(value, 0, MAX_PARAMETER_NUMBER, "parameter"));
    default:
        return value.getString();
    }
}

/// The parameters of `service`, which follows SERVICE.
ServiceConfiguration::Parameters parametersOf(const util::JSON& service) {
    ServiceConfiguration::Parameters parameters;
    if (service.hasObject("parameters")) {
        for (const auto& [key, value] : service.getObject("parameters")) {
            if (!value.isNull())
                parameters[key] = parameterText(value);
        }
    }
    return parameters;
}

} // namespace

ServiceConfigurationTable::Map JsonConfigParser::parse(const std::string& text) const {
    ServiceConfigurationTable::Map services;
    try {
        const util::JSON reply = util::parseDocument(text, CONFIGURATION);
        for (const util::JSON& service : reply.getArray("services")) {
            const std::string& name = service.getString("name");
            const std::string& url = service.getString("url");
            if (!Cloud::isTrustedAddress(url)) {
                lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                               "Service \"%s\" ignored: its address is not https",
                               lang::log::outside(name).c_str());
                continue;
            }
            services[name] = ServiceConfiguration(name, url, parametersOf(service));
        }
    } catch (const util::BadMember& e) {
        throw CloudServiceException(std::string(PARSE_ERROR) + ": " + e.what());
    } catch (const util::JSON::JSONException&) {
        throw CloudServiceException(PARSE_ERROR);
    }
    return services;
}

} // namespace nimbl
