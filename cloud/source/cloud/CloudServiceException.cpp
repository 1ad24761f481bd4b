/*
 * Carries a cloud failure with either an HTTP status or the kind of transport failure, and turns
 * exceptions into short causes for log lines.
 */
#include <cloud/CloudServiceException.h>
#include <lang/log/OutsideText.h>
#include <net/HttpRequestException.h>
#include <util/JSON.h>

namespace nimbl {

CloudServiceException::CloudServiceException(const std::string& message, int status)
    : std::runtime_error(message), m_status(status) {}

// No answer arrived in this case, so the status is -1 and the failure kind tells the cause.
CloudServiceException::CloudServiceException(const std::string& message, net::HttpFailure failure)
    : std::runtime_error(message), m_status(-1), m_failure(failure) {}

std::string CloudServiceException::cause() const {
    return m_failure ? std::string(net::describe(*m_failure)) : std::string(what());
}

// The specific types are tried first; another exception gives its what() text as it is.
std::string causeOf(const std::exception& failure) {
    if (const auto* cloud = dynamic_cast<const CloudServiceException*>(&failure))
        return cloud->cause();
    if (const auto* transport = dynamic_cast<const net::HttpRequestException*>(&failure))
        return net::describe(transport->failure());
    // A parse error quotes the text it could not read, on lines of their own.
    if (dynamic_cast<const util::JSON::ParseError*>(&failure))
        return lang::log::outside(failure.what());
    return failure.what();
}

} // namespace nimbl
