#pragma once

#include <map>
#include <string>

namespace nimbl {

/// One cloud service as the service configuration names it: its name, base address and parameters (every
/// value as text). A plain value.
class ServiceConfiguration {
public:
    using Parameters = std::map<std::string, std::string>;

    ServiceConfiguration() = default;
    ServiceConfiguration(const std::string& name, const std::string& url, const Parameters& parameters);

    const std::string& getName() const { return m_name; }
    const std::string& getUrl() const { return m_url; }
    const Parameters& getParameters() const { return m_parameters; }

private:
    std::string m_name;
    std::string m_url;
    Parameters m_parameters;
};

} // namespace nimbl
