#include <algorithm>
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/JsonAccessParser.h>
#include <limits>
#include <util/JSONSchema.h>

namespace nimbl {

namespace {

const char* const ACCESS_PARSE_ERROR = "JSON parse error when parsing access response";

/// The fewest seconds of "expiresIn": any of 0 or less means that no expiry is known.
constexpr std::int64_t MIN_EXPIRES_IN_SECONDS = std::numeric_limits<std::int64_t>::min();

/// A login reply.
const util::Schema LOGIN_REPLY = util::Schema::object({
    util::Schema::required("accessToken", util::Schema::string()),
    util::Schema::required("refreshToken", util::Schema::string()),
    util::Schema::required(
        "expiresIn", util::Schema::integer(MIN_EXPIRES_IN_SECONDS, JsonAccessParser::MAX_EXPIRES_IN_SECONDS)),
});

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
        const util::JSON reply = util::parseDocument(text, LOGIN_REPLY);
        accessToken = reply.getString("accessToken");
        refreshToken = reply.getString("refreshToken");
        // The schema has bounded it.
        expiresIn = util::readInteger(reply, "expiresIn", std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max());
    } catch (const util::BadMember& e) {
        throw CloudServiceException(std::string(ACCESS_PARSE_ERROR) + ": " + e.what());
    } catch (const util::JSON::JSONException&) {
        throw CloudServiceException(ACCESS_PARSE_ERROR);
    }
    if (accessToken.empty() || refreshToken.empty())
        throw CloudServiceException("Server responded with empty access token");
    if (holdsControlCharacters(accessToken) || holdsControlCharacters(refreshToken))
        throw CloudServiceException("Server responded with malformed access token");

    std::int64_t expiry = 0;
    if (expiresIn >= 1) {
        // The clock may be set anywhere: a sum past 64 bits stops at the latest expiry there is.
        const std::int64_t now = Cloud::now();
        expiry = expiresIn > std::numeric_limits<std::int64_t>::max() - now
                     ? std::numeric_limits<std::int64_t>::max()
                     : now + expiresIn;
    }
    return Tokens(accessToken, refreshToken, expiry);
}

} // namespace nimbl
