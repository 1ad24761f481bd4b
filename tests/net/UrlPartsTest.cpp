#include <gtest/gtest.h>
#include <net/UrlParts.h>
#include <string>

namespace {

using Fault = net::UrlParts::Fault;

TEST(UrlPartsTest, SplitsAWellFormedUrlAndNamesWhatIsWrongWithAnyOther) {
    struct Case {
        std::string url;
        Fault fault;
        /// "scheme host port path", and "?" and "#" for a query and a fragment; for a well-formed URL only.
        const char* parts;
    };
    const Case cases[] = {
        {"https://Games.Example.org", Fault::NONE, "https games.example.org  /"},
        {"HTTPS://games.example.org:08443/api/v1/", Fault::NONE, "https games.example.org 8443 /api/v1/"},
        {"http://127.1:8440", Fault::NONE, "http 127.0.0.1 8440 /"},
        {"http://[::1]:8440/x", Fault::NONE, "http [::1] 8440 /x"},
        {"https://203.0.113.7/", Fault::NONE, "https 203.0.113.7  /"},
        {"https://games.example.org.", Fault::NONE, "https games.example.org.  /"},
        {"https://xn--bcher-kva.example", Fault::NONE, "https xn--bcher-kva.example  /"},
        {"https://h.example?", Fault::NONE, "https h.example  / ?"},
        {"https://h.example/a?b=1#c", Fault::NONE, "https h.example  /a ? #"},
        // libcurl drops an empty fragment; the "#" is still there for a path appended to the text.
        {"https://h.example#", Fault::NONE, "https h.example  / #"},
        {"https://", Fault::NO_HOST, ""},
        {"https://:443", Fault::NO_HOST, ""},
        {"https:// ", Fault::BAD_HOST, ""},
        {"https://exa mple.com", Fault::BAD_HOST, ""},
        {"https://[::1", Fault::BAD_HOST, ""},
        {"https://exa_mple.com", Fault::BAD_HOST, ""},
        {"https://-games.example", Fault::BAD_HOST, ""},
        {"https://games..example", Fault::BAD_HOST, ""},
        {"https://256.1.1.1", Fault::BAD_HOST, ""},
        {"https://b\xC3\xBC" "cher.example", Fault::BAD_HOST, ""},
        {"https://" + std::string(64, 'a') + ".example", Fault::BAD_HOST, ""},
        {"https://host.example:99999", Fault::BAD_PORT, ""},
        {"https://host.example:port", Fault::BAD_PORT, ""},
        {"https://host.example:0", Fault::BAD_PORT, ""},
        {"https://user@host.example", Fault::USER_PART, ""},
        {"https://user:secret@host.example", Fault::USER_PART, ""},
        {"not a url", Fault::MALFORMED, ""},
        {"host.example", Fault::MALFORMED, ""},
        {"https://host.example/a b", Fault::MALFORMED, ""},
        {"https://host.example/\x1B[2J", Fault::MALFORMED, ""},
        {std::string("https://host.example/\0", 22), Fault::MALFORMED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const net::UrlParts url = net::UrlParts::of(c.url);
        EXPECT_EQ(url.fault, c.fault) << net::UrlParts::describe(url.fault);
        if (c.fault == Fault::NONE) {
            const std::string parts = url.scheme + " " + url.host + " " + url.port + " " + url.path +
                                      (url.hasQuery ? " ?" : "") + (url.hasFragment ? " #" : "");
            EXPECT_EQ(parts, c.parts);
        }
    }
}

} // namespace
