#pragma once

#include <cloud/ServiceConfigurationTable.h>
#include <string>

namespace nimbl {

/// Reads a service configuration reply:
///
///     {"services": [{"name": "ads", "url": "https://ads.example/ads/1.0/", "parameters": {"retries": 3}}]}
///
/// Elements that are not objects with a string "name" and a string "url" are skipped. A service whose
/// address may not receive the access token (nimbl::Cloud::isTrustedAddress: not https, nor loopback http in
/// development) is skipped with a WARNING under the tag "Cloud". A later element of the same name replaces an
/// earlier one. Parameter values become text: booleans "true" or "false", numbers their unsigned 64-bit
/// integer digits (a fraction dropped), strings unchanged.
class JsonConfigParser {
public:
    /// @throws nimbl::CloudServiceException "JSON parse error when parsing service configuration" for text
    ///         that is not JSON or lacks the "services" array, and "JSON parse error when parsing service
    ///         configuration: unsupported property value type" for a parameter that is null, an array or an
    ///         object.
    ServiceConfigurationTable::Map parse(const std::string& text) const;
};

} // namespace nimbl
