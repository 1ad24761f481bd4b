/*
 * Judges one redirect and returns an empty text to allow it or the reason to refuse it; media mode
 * looks at the target alone, the other mode compares both origins.
 */
#include "net/RedirectRule.h"

#include <net/UrlOrigin.h>
#include <optional>

namespace net::detail {

std::string RedirectRule::refusal(const std::string& from, const std::string& to) const {
    const std::optional<UrlOrigin> target = UrlOrigin::of(to);
    if (!target)
        return "Redirect to an address without a host refused";
    if (media) {
        if (target->scheme == "https" || (loopbackHttp && target->scheme == "http" && target->isLoopback()))
            return {};
        return "Redirect to " + target->toString() + " refused: media are fetched over https only";
    }
    const std::optional<UrlOrigin> source = UrlOrigin::of(from);
    // A source without an origin equals no target, so its redirect is refused.
    if (source && *source == *target)
        return {};
    const std::string sourceText = source ? source->toString() : "an address without a host";
    // Refusal is already settled here; this only picks the more telling text.
    if (source && source->scheme == "https" && target->scheme == "http")
        return "Redirect from " + sourceText + " to " + target->toString() + " refused: it leaves https";
    return "Redirect from " + sourceText + " to " + target->toString() +
           " refused: it leaves the request's origin";
}

} // namespace net::detail
