#include <gtest/gtest.h>
#include <net/UrlOrigin.h>

namespace {

TEST(UrlOriginTest, ReadsSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* origin; // empty: none
        bool loopback;
    };
    const Case cases[] = {
        {"https://Cloud.Example/a?b=1", "https://cloud.example:443", false},
        {"http://user:secret@127.0.0.1:8440/x", "http://127.0.0.1:8440", true},
        {"http://127.255.0.9/", "http://127.255.0.9:80", true},
        {"http://[::1]:81/", "http://[::1]:81", true},
        {"http://localhost/", "http://localhost:80", true},
        {"http://128.0.0.1/", "http://128.0.0.1:80", false},
        {"file:///etc/passwd", "", false},
        {"not a url", "", false},
    };
    for (const Case& c : cases) {
        const std::optional<net::UrlOrigin> origin = net::UrlOrigin::of(c.url);
        EXPECT_EQ(origin ? origin->toString() : "", c.origin) << c.url;
        EXPECT_EQ(origin && origin->isLoopback(), c.loopback) << c.url;
    }
}

} // namespace
