#include <gtest/gtest.h>
#include <net/RedirectRule.h>

namespace {

TEST(RedirectRuleTest, KeepsARequestWithSecretsInItsOriginAndMediaOnHttps) {
    struct Case {
        bool media;
        bool loopbackHttp;
        const char* from;
        const char* to;
        const char* refusal; // empty: followed
    };
    const Case cases[] = {
        {false, false, "https://cloud.example/a", "https://CLOUD.example:443/b?c=1", ""},
        {false, false, "https://cloud.example/a", "http://cloud.example/b",
         "Redirect from https://cloud.example:443 to http://cloud.example:80 refused: it leaves https"},
        {false, false, "https://cloud.example/a", "https://cloud.example:8443/b",
         "Redirect from https://cloud.example:443 to https://cloud.example:8443 refused: it leaves the "
         "request's "
         "origin"},
        {false, false, "https://cloud.example/a", "https://evil.example/a?token=secret",
         "Redirect from https://cloud.example:443 to https://evil.example:443 refused: it leaves the "
         "request's "
         "origin"},
        {false, true, "http://127.0.0.1:8440/a", "http://localhost:8440/a",
         "Redirect from http://127.0.0.1:8440 to http://localhost:8440 refused: it leaves the request's "
         "origin"},
        {false, false, "https://cloud.example/a", "file:///etc/passwd",
         "Redirect to an address without a host refused"},
        {true, false, "https://ads.example/v.mp4", "https://cdn.example/v.mp4", ""},
        {true, false, "https://ads.example/v.mp4", "http://cdn.example/v.mp4",
         "Redirect to http://cdn.example:80 refused: media are fetched over https only"},
        {true, false, "http://127.0.0.1:1/v.mp4", "http://127.0.0.1:2/v.mp4",
         "Redirect to http://127.0.0.1:2 refused: media are fetched over https only"},
        {true, true, "http://127.0.0.1:1/v.mp4", "http://127.0.0.1:2/v.mp4", ""},
        {true, true, "https://ads.example/v.mp4", "http://cdn.example/v.mp4",
         "Redirect to http://cdn.example:80 refused: media are fetched over https only"},
        {true, true, "https://ads.example/v.mp4", "ftp://127.0.0.1/v.mp4",
         "Redirect to ftp://127.0.0.1:21 refused: media are fetched over https only"},
    };
    for (const Case& c : cases) {
        const net::detail::RedirectRule rule{c.media, c.loopbackHttp};
        EXPECT_EQ(rule.refusal(c.from, c.to), c.refusal) << c.from << " -> " << c.to;
    }
}

} // namespace
