/*
 * Builds the record of one service from the name, address and parameters that JsonConfigParser
 * reads.
 */
#include <cloud/ServiceConfiguration.h>

namespace nimbl {

ServiceConfiguration::ServiceConfiguration(const std::string& name, const std::string& url,
                                           const Parameters& parameters)
    : m_name(name), m_url(url), m_parameters(parameters) {}

} // namespace nimbl
