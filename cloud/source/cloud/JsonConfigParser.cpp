#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/JsonConfigParser.h>
#include <cloud/Utils.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace nimbl {

namespace {

const char* const PARSE_ERROR = "JSON parse error when parsing service configuration";

/// A parameter value as text. @throws nimbl::CloudServiceException for a type that has no text form.
std::string parameterText(const util::JSON& value) {
    switch (value.getType()) {
    case util::JSON::TYPE_BOOL:
        return Utils::boolean_to_string(value.getBool());
    case util::JSON::TYPE_NUMBER:
        return Utils::uint64_to_string(value.getUInt64());
    case util::JSON::TYPE_STRING:
        return value.getString();
    default:
        throw CloudServiceException(std::string(PARSE_ERROR) + ": unsupported property value type");
    }
}

ServiceConfiguration::Parameters parametersOf(const util::JSON& service) {
    ServiceConfiguration::Parameters parameters;
    if (service.hasObject("parameters")) {
        for (const auto& [key, value] : service.getObject("parameters"))
            parameters[key] = parameterText(value);
    }
    return parameters;
}

} // namespace

ServiceConfigurationTable::Map JsonConfigParser::parse(const std::string& text) const {
    ServiceConfigurationTable::Map services;
    try {
        util::JSON reply;
        reply.parse(text);
        for (const util::JSON& service : reply.getArray("services")) {
            if (!service.hasString("name") || !service.hasString("url"))
                continue;
            const std::string& name = service.getString("name");
            const std::string& url = service.getString("url");
            // A service that is dropped anyway cannot fail the whole configuration with its parameters.
            if (!Cloud::isTrustedAddress(url)) {
                lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                               "Service \"%s\" ignored: its address is not https", name.c_str());
                continue;
            }
            services[name] = ServiceConfiguration(name, url, parametersOf(service));
        }
    } catch (const util::JSON::JSONException&) {
        throw CloudServiceException(PARSE_ERROR);
    }
    return services;
}

} // namespace nimbl
