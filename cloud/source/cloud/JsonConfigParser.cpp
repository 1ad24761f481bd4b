#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/JsonConfigParser.h>
#include <cloud/Utils.h>
#include <cstdint>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <limits>
#include <util/JSONSchema.h>

namespace nimbl {

namespace {

const char* const PARSE_ERROR = "JSON parse error when parsing service configuration";
const char* const UNSUPPORTED_TYPE = "unsupported property value type";

/// The largest number a parameter may hold: util::JSON keeps no larger whole number exactly.
constexpr std::int64_t MAX_PARAMETER_NUMBER = std::numeric_limits<std::int64_t>::max();

/// The causes that refuse a parameter of a type that has no text form.
const char* const NULL_VALUE = "is null";
const char* const ARRAY_VALUE = "is an array";
const char* const OBJECT_VALUE = "is an object";

/// A parameter value: a boolean, a number whose whole part lies from 0 to MAX_PARAMETER_NUMBER (its fraction
/// is dropped) or a string. Any other type, null included, refuses the whole reply. util::Schema has no
/// choice between types: this one is a rule of its own.
const util::Schema PARAMETER = util::Schema::any().where([](const util::JSON& value) -> std::string {
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
    case util::JSON::TYPE_STRING:
        return "";
    case util::JSON::TYPE_NUMBER:
        try {
            util::readIntegerPart(value, 0, MAX_PARAMETER_NUMBER, "");
            return "";
        } catch (const util::BadMember& e) {
            return e.getCause();
        }
    case util::JSON::TYPE_ARRAY:
        return ARRAY_VALUE;
    case util::JSON::TYPE_OBJECT:
        return OBJECT_VALUE;
    default:
        return NULL_VALUE;
    }
});

/// An element of "services" that is read: an object with a non-empty string "name" and a string "url".
/// Any other element (a number, a string, null, an array, an object without one of them) is skipped
/// without notice.
const util::Schema NAMED_SERVICE = util::Schema::object({
    util::Schema::required("name", util::Schema::nonEmptyString()),
    util::Schema::required("url", util::Schema::string()),
});

/// One service that is read: its name, its address and its parameters. "parameters" is read when it is an
/// object, and skipped otherwise; a parameter that is not readable refuses the whole reply.
const util::Schema SERVICE = util::Schema::object({
    util::Schema::required("name", util::Schema::nonEmptyString()),
    util::Schema::required("url", util::Schema::string()),
    util::Schema::optional(
        "parameters", util::Schema::map(PARAMETER).skippedUnless(util::Schema::map(util::Schema::any()))),
});

/// A service configuration reply, and the cached copy of one. util::parseDocument() leaves out the
/// elements of "services" that are skipped.
const util::Schema CONFIGURATION = util::Schema::object({
    util::Schema::required("services", util::Schema::array(SERVICE.skippedUnless(NAMED_SERVICE))),
});

/// A parameter value as text; `value` follows PARAMETER.
std::string parameterText(const util::JSON& value) {
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
        return Utils::boolean_to_string(value.getBool());
    case util::JSON::TYPE_NUMBER:
        return Utils::uint64_to_string(
            static_cast<std::uint64_t>(util::readIntegerPart(value, 0, MAX_PARAMETER_NUMBER, "parameter")));
    default:
        return value.getString();
    }
}

/// The parameters of `service`, which follows SERVICE.
ServiceConfiguration::Parameters parametersOf(const util::JSON& service) {
    ServiceConfiguration::Parameters parameters;
    if (service.hasObject("parameters")) {
        for (const auto& [key, value] : service.getObject("parameters"))
            parameters[key] = parameterText(value);
    }
    return parameters;
}

/// The message of a reply refused for `refusal`: the words of a parse error, then the member and its cause.
std::string refusalMessage(const util::BadMember& refusal) {
    const std::string& cause = refusal.getCause();
    const bool unsupported = cause == NULL_VALUE || cause == ARRAY_VALUE || cause == OBJECT_VALUE;
    return std::string(PARSE_ERROR) + ": " + (unsupported ? std::string(UNSUPPORTED_TYPE) + ": " : "") +
           refusal.what();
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
        throw CloudServiceException(refusalMessage(e));
    } catch (const util::JSON::JSONException&) {
        throw CloudServiceException(PARSE_ERROR);
    }
    return services;
}

} // namespace nimbl
