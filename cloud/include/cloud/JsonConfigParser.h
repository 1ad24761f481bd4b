#pragma once

#include <cloud/ServiceConfigurationTable.h>
#include <string>

namespace nimbl {

/// Reads a service configuration reply, or the cached copy of one:
///
///     {"services": [{"name": "ads", "url": "https://ads.example/ads/1.0/", "parameters": {"retries": 3}}]}
///
/// The reply is checked as a whole against its schema first (util::Schema), which is stated beside the
/// reader:
/// - "services" is a required array. Each element that is an object with a non-empty string "name" and a
///   string "url" is a service; any other element (a number, a string, null, an array, an object without
///   one of them, or with a name that is empty or not a string) is skipped without notice.
/// - A service's "parameters", when it is an object, holds booleans, strings and numbers whose whole part
///   lies from 0 to 2^63 - 1; any other value (null, an array, an object) or a number out of that range
///   refuses the whole reply. A "parameters" that is not an object is skipped.
/// A service whose address may not receive the access token (nimbl::Cloud::isTrustedAddress: not https, nor
/// loopback http in development) is skipped with a WARNING under the tag "Cloud". A later service of the
/// same name replaces an earlier one. Parameter values become text: booleans "true" or "false", numbers the
/// decimal digits of their whole part (2.9 is "2"), strings unchanged.
class JsonConfigParser {
public:
    /// @throws nimbl::CloudServiceException "JSON parse error when parsing service configuration" for text
    ///         that is not JSON; for a reply that its schema refuses, followed by ": " and the refused member
    ///         by its path ("\"services\" is not an array"), with "unsupported property value type: " before
    ///         the member for a parameter of a type that has no text form
    ///         ("...: unsupported property value type: \"services[2].parameters.retries\" is null").
    ServiceConfigurationTable::Map parse(const std::string& text) const;
};

} // namespace nimbl
