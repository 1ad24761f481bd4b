/*
 * Gives each kind of transport failure a short fixed phrase, returned as a string literal that the
 * caller must not free.
 */
#include <net/HttpFailure.h>

namespace net {

const char* describe(HttpFailure failure) {
    switch (failure) {
    case HttpFailure::Unsent:
        return "request not sent";
    case HttpFailure::UnknownHost:
        return "server not found";
    case HttpFailure::ConnectionRefused:
        return "connection refused";
    case HttpFailure::TimedOut:
        return "time-out";
    case HttpFailure::SecureConnection:
        return "secure connection failed";
    case HttpFailure::RedirectRefused:
        return "redirect refused";
    case HttpFailure::ReplyTooLarge:
        return "reply too large";
    // These four kinds share one phrase, so the text cannot tell a cancel from an empty answer.
    case HttpFailure::NoReply:
    case HttpFailure::Cancelled:
    case HttpFailure::Aborted:
    case HttpFailure::EmptyAnswer:
        return "no reply";
    }
    return "no reply";
}

} // namespace net
