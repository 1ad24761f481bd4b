#pragma once

namespace net {

/// Why an HTTP exchange brought no response: the kind of a net::HttpRequestException, which its caller
/// reads rather than the message text, whose wording is the transport's.
enum class HttpFailure {
    /// The request could not be made: a malformed header line or address, or no HTTP transport.
    Unsent,
    /// The server's host name is not known.
    UnknownHost,
    /// No connection could be made: refused, or the server cannot be reached.
    ConnectionRefused,
    /// The connection was not made in time, or the transfer fell below its low-speed limit.
    TimedOut,
    /// The secure connection failed: the handshake, or the check of the server's certificate.
    SecureConnection,
    /// The connection ended without a whole answer, or the transfer failed another way.
    NoReply,
    /// A redirect the request's rule does not allow, or more than HttpRequest::MAX_REDIRECTS.
    RedirectRefused,
    /// The reply body would exceed the request's limit.
    ReplyTooLarge,
    /// The owner raised the cancel flag.
    Cancelled,
    /// The receive function or the head function stopped the exchange.
    Aborted,
    /// A 200 answer with neither headers nor body.
    EmptyAnswer,
};

/// The words a log gives a failure of the kind `failure`: "request not sent", "server not found",
/// "connection refused", "time-out", "secure connection failed", "redirect refused", "reply too large", or
/// "no reply" for the ways an exchange ends without a whole answer.
const char* describe(HttpFailure failure);

} // namespace net
