#include <algorithm>
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/JsonAccessParser.h>
#include <limits>
#include <util/JSON.h>

namespace nimbl {

namespace {

/// Whether `token` holds a byte that no header line may carry.
bool holdsControlCharacters(const std::string& token) {
    return std::any_of(token.begin(), token.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

Tokens JsonAccessParser::parse(const std::string& text) const {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;
    try {
        util::JSON reply;
        reply.parse(text);
        accessToken = reply.getString("accessToken");
        refreshToken = reply.getString("refreshToken");
        expiresIn = reply.getInt64("expiresIn");
    } catch (const util::JSON::JSONException&) {
        throw CloudServiceException("JSON parse error when parsing access response");
    }
    if (accessToken.empty() || refreshToken.empty())
        throw CloudServiceException("Server responded with empty access token");
    if (holdsControlCharacters(accessToken) || holdsControlCharacters(refreshToken))
        throw CloudServiceException("Server responded with malformed access token");

    std::int64_t expiry = 0;
    if (expiresIn >= 1) {
        const std::int64_t now = Cloud::now();
        expiry = expiresIn > std::numeric_limits<std::int64_t>::max() - now
                     ? std::numeric_limits<std::int64_t>::max()
                     : now + expiresIn;
    }
    return Tokens(accessToken, refreshToken, expiry);
}

} // namespace nimbl
