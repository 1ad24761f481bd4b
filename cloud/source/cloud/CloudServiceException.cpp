#include <cloud/CloudServiceException.h>
#include <net/HttpRequestException.h>

namespace nimbl {

CloudServiceException::CloudServiceException(const std::string& message, int status)
    : std::runtime_error(message), m_status(status) {}

CloudServiceException::CloudServiceException(const std::string& message, net::HttpFailure failure)
    : std::runtime_error(message), m_status(-1), m_failure(failure) {}

std::string CloudServiceException::cause() const {
    return m_failure ? std::string(describe(*m_failure)) : std::string(what());
}

const char* CloudServiceException::describe(net::HttpFailure failure) {
    switch (failure) {
    case net::HttpFailure::Unsent:
        return "request not sent";
    case net::HttpFailure::UnknownHost:
        return "server not found";
    case net::HttpFailure::ConnectionRefused:
        return "connection refused";
    case net::HttpFailure::TimedOut:
        return "time-out";
    case net::HttpFailure::SecureConnection:
        return "secure connection failed";
    case net::HttpFailure::RedirectRefused:
        return "redirect refused";
    case net::HttpFailure::ReplyTooLarge:
        return "reply too large";
    case net::HttpFailure::NoReply:
    case net::HttpFailure::Cancelled:
    case net::HttpFailure::Aborted:
    case net::HttpFailure::EmptyAnswer:
        return "no reply";
    }
    return "no reply";
}

std::string causeOf(const std::exception& failure) {
    if (const auto* cloud = dynamic_cast<const CloudServiceException*>(&failure))
        return cloud->cause();
    if (const auto* transport = dynamic_cast<const net::HttpRequestException*>(&failure))
        return CloudServiceException::describe(transport->failure());
    return failure.what();
}

} // namespace nimbl
