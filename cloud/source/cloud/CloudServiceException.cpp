#include <cloud/CloudServiceException.h>

namespace nimbl {

CloudServiceException::CloudServiceException(const std::string& message, int status)
    : std::runtime_error(message), m_status(status) {}

} // namespace nimbl
