#include "io/RootsFixture.h"

#include <cloud/CloudServiceException.h>
#include <cloud/JsonAccessParser.h>
#include <cloud/JsonConfigParser.h>
#include <cloud/SecureStorage.h>
#include <cloud/Cloud.h>
#include <gtest/gtest.h>
#include <support/LogCapture.h>
#include <support/RegistryKey.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>

namespace {

using nimbl::CloudServiceException;
using nimbl::ServiceConfigurationTable;

/// "name=url{key=value,...}" per service, in name order.
std::string describe(const ServiceConfigurationTable::Map& services) {
    std::string text;
    for (const auto& [name, service] : services) {
        text += (text.empty() ? "" : " ") + name + "=" + service.getUrl() + "{";
        std::string parameters;
        for (const auto& [key, value] : service.getParameters())
            parameters += (parameters.empty() ? "" : ",") + key + "=" + value;
        text += parameters + "}";
        EXPECT_EQ(service.getName(), name);
    }
    return text;
}

/// The parse as describe() shows it, or the exception's message.
std::string parsed(const std::string& text) {
    try {
        return describe(nimbl::JsonConfigParser().parse(text));
    } catch (const CloudServiceException& e) {
        EXPECT_EQ(e.getStatus(), -1);
        return std::string("error: ") + e.what();
    }
}

class ConfigParserTest : public ::testing::Test {
protected:
    void TearDown() override { util::Settings::instance().reset(); }
};

TEST_F(ConfigParserTest, ReadsServicesAndTheirParameters) {
    const std::string typeError =
        "error: JSON parse error when parsing service configuration: unsupported property value type";
    const std::string parseError = "error: JSON parse error when parsing service configuration";
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"services": [{"name": "ads", "url": "https://a/1/"}, {"name": "ads", "url": "https://a/2/"}]})",
         "ads=https://a/2/{}"},
        {R"({"services": [{"name": "ads"}, 7, {"url": "https://x/"}, {"name": "c", "url": "https://c/"}]})",
         "c=https://c/{}"},
        {R"({"services": [{"name": 3, "url": "https://x/"}, {"name": "c", "url": ["https://c/"]}]})", ""},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"n": 2.9, "b": true, "f": false,
            "s": "text", "big": 18446744073709551615}}]})",
         "a=https://a/{b=true,big=18446744073709551615,f=false,n=2,s=text}"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": "ignored"}]})", "a=https://a/{}"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"p": null}}]})", typeError},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"p": [1]}}]})", typeError},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"p": {}}}]})", typeError},
        {R"({"services": []})", ""},
        {R"({"services": {}})", parseError},
        {R"({"other": []})", parseError},
        {R"([1, 2])", parseError},
        {R"({"services": [)", parseError},
        {"", parseError},
        {"not json", parseError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text), c.expected) << c.text;

    // Nesting far beyond the reader's limit fails as any unreadable reply does.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(parsed(R"({"services": )" + deep + "}"), parseError);
}

TEST_F(ConfigParserTest, RefusesServiceAddressesThatMayNotReceiveTheToken) {
    // A refused service is dropped before its parameters are read: one that has none of the supported
    // types does not fail the others.
    const std::string text = R"({"services": [{"name": "plain", "url": "http://cloud.example/p/",
        "parameters": {"p": null}}, {"name": "local", "url": "http://127.0.0.1:9/l/"},
        {"name": "safe", "url": "https://cloud.example/s/"}]})";
    {
        support::LogCapture log;
        EXPECT_EQ(parsed(text), "safe=https://cloud.example/s/{}");
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Cloud",
                            "Service \"plain\" ignored: its address is not https"),
                  1);
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Cloud",
                            "Service \"local\" ignored: its address is not https"),
                  1);
    }
    util::Settings::instance().set("cloudLoopbackHttp", "true");
    EXPECT_EQ(parsed(text), "local=http://127.0.0.1:9/l/{} safe=https://cloud.example/s/{}");
}

std::int64_t fixedNow() {
    return 1'900'000'000;
}

TEST(AccessParserTest, ReadsTokensAndTheirExpiry) {
    nimbl::Cloud::setClock(&fixedNow);
    const std::string jsonError = "JSON parse error when parsing access response";
    const std::string empty = "Server responded with empty access token";
    struct Case {
        const char* text;
        std::string expected; // "access refresh expiry" or the message
    };
    const Case cases[] = {
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 3600})", "a r 1900003600"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 1})", "a r 1900000001"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 0})", "a r 0"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": -5})", "a r 0"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 9223372036854775807})",
         "a r 9223372036854775807"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": "3600"})", jsonError},
        {R"({"accessToken": "a", "refreshToken": "r"})", jsonError},
        {R"({"accessToken": 5, "refreshToken": "r", "expiresIn": 1})", jsonError},
        {R"([])", jsonError},
        {"", jsonError},
        {"{", jsonError},
        {R"({"accessToken": "a", "refreshToken": "", "expiresIn": 1})", empty},
        {R"({"accessToken": "", "refreshToken": "r", "expiresIn": 1})", empty},
        {R"({"accessToken": "a\r\nX-Evil: 1", "refreshToken": "r", "expiresIn": 1})",
         "Server responded with malformed access token"},
    };
    for (const Case& c : cases) {
        std::string outcome;
        try {
            const nimbl::Tokens tokens = nimbl::JsonAccessParser().parse(c.text);
            outcome = tokens.getAccessToken() + " " + tokens.getRefreshToken() + " " +
                      std::to_string(tokens.getExpiry());
        } catch (const CloudServiceException& e) {
            outcome = e.what();
            EXPECT_EQ(e.getStatus(), -1);
        }
        EXPECT_EQ(outcome, c.expected) << c.text;
    }
    nimbl::Cloud::setClock(nullptr);
}

class SecureStorageTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        support::useDevelopmentRegistryKey();
    }
    void TearDown() override { util::Settings::instance().reset(); }
};

TEST_F(SecureStorageTest, KeepsStringsUnderTheCloudMember) {
    nimbl::SecureStorage storage;
    EXPECT_EQ(storage.get("never set"), "");
    {
        util::RegistryAccessor accessor;
        accessor.registry()["cloud"] = "not an object";
    }
    EXPECT_EQ(storage.get("key"), "");
    storage.set("key", "value");
    EXPECT_EQ(storage.get("key"), "value");
    storage.remove("key");
    storage.remove("key");
    EXPECT_EQ(storage.get("key"), "");
}

} // namespace
