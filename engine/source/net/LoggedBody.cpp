/*
 * Prepares a body for logging, giving lang::log::outside the limit LOGGED_BODY_BYTES.
 */
#include <lang/log/OutsideText.h>
#include <net/LoggedBody.h>

namespace net {

std::string loggedBody(const std::string& body) {
    return lang::log::outside(body, LOGGED_BODY_BYTES);
}

} // namespace net
