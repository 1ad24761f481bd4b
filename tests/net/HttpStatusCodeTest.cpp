/*
 * Checks that net::toString gives number and reason phrase for named codes, and one fixed text for
 * values without a name.
 */
#include <gtest/gtest.h>
#include <net/HttpStatusCode.h>

namespace {

TEST(HttpStatusCodeTest, NamesTheStatusLine) {
    EXPECT_STREQ(net::toString(net::HTTP_OK), "200 OK");
    EXPECT_STREQ(net::toString(net::HTTP_NON_AUTHORITATIVE_INFORMATION), "203 Non-Authoritative Information");
    EXPECT_STREQ(net::toString(net::HTTP_NOT_FOUND), "404 Not Found");
    EXPECT_STREQ(net::toString(net::HTTP_REQUEST_URI_TOO_LONG), "414 Request-URI Too Long");
    EXPECT_STREQ(net::toString(net::HTTP_HTTP_VERSION_NOT_SUPPORTED), "505 HTTP Version Not Supported");
    // 599 shares its hundreds with the named 505, so the exact value decides.
    for (const int unknown : {0, 199, 306, 418, 599, -1})
        EXPECT_STREQ(net::toString(static_cast<net::HttpStatusCode>(unknown)), "Unidentified HttpStatusCode");
}

} // namespace
