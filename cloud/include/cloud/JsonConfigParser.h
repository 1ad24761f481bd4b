#pragma once

#include <cloud/ServiceConfigurationTable.h>
#include <string>

namespace nimbl {

/// Reads a service configuration reply, or the cached copy of one:
///
///     {"services": [{"name": "ads", "url": "https://ads.example/ads/1.0/", "parameters": {"retries": 3}}]}
///
/// The reply is checked as a whole against its schema first (util::Schema): "services" is a required array
/// of objects, each with a required non-empty string "name", a required string "url" and optional
/// "parameters", an object whose values are booleans, whole numbers from 0 to 2^63 - 1 or strings (a null
/// one is absent). A service whose address may not receive the access token (nimbl::Cloud::isTrustedAddress:
/// not https, nor loopback http in development) is skipped with a WARNING under the tag "Cloud". A later
/// service of the same name replaces an earlier one. Parameter values become text: booleans "true" or
/// "false", numbers their decimal digits, strings unchanged.
class JsonConfigParser {
public:
    /// @throws nimbl::CloudServiceException "JSON parse error when parsing service configuration" for text
    ///         that is not JSON, followed by ": " and the refused member by its path
    ///         ("\"services[2].name\" is empty") for a reply that its schema refuses.
    ServiceConfigurationTable::Map parse(const std::string& text) const;
};

} // namespace nimbl
