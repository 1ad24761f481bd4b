/*
 * Checks how the two JSON replies of the cloud login are read, and how strings are kept in the
 * registry. The configuration and access tests run a table of replies through a parser and turn
 * the result, or the exception's message, into one string, so a row needs a single expected text.
 * The clock and the settings are shared by the whole process: a test that changes them puts them
 * back, or its fixture does, because later tests would otherwise see the change. The storage test
 * works on a registry set up by its fixture.
 */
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
        // The map key and the service's own name are stored separately, so their agreement is
        // checked here for each service that is described. A mismatch fails the calling test
        // without ending it.
        EXPECT_EQ(service.getName(), name);
    }
    return text;
}

/// The parse as describe() shows it, or the exception's message.
std::string parsed(const std::string& text) {
    try {
        return describe(nimbl::JsonConfigParser().parse(text));
    } catch (const CloudServiceException& e) {
        // No HTTP status is negative, so -1 marks a failure that came from reading the reply and
        // not from a server's answer.
        EXPECT_EQ(e.getStatus(), -1);
        return std::string("error: ") + e.what();
    }
}

class ConfigParserTest : public ::testing::Test {
protected:
    // Without the reset, "cloudLoopbackHttp" would stay on after the address test, and a later
    // parse would keep loopback http services that it should drop.
    void TearDown() override { util::Settings::instance().reset(); }
};

TEST_F(ConfigParserTest, KeepsEachServiceWithANameAndAnAddressAndSkipsTheOtherEntries) {
    // A reply that cannot be read as JSON gives this text alone. A readable reply with the wrong
    // content gives it followed by ": " and the detail, so the rows tell the two kinds of failure
    // apart.
    const std::string parseError = "error: JSON parse error when parsing service configuration";
    const std::string unsupported = parseError + ": unsupported property value type: ";
    // A good service placed after the bad entry in most skip rows. Its presence in the result
    // shows that the parser went on past the bad entry instead of stopping there.
    const std::string service = R"({"name": "time", "url": "https://t/"})";
    struct Case {
        std::string text;
        std::string expected; // the services kept, as describe() shows them, or the refusal
    };
    // Parameters come out in key order, not in the order of the reply. 9223372036854775807 must
    // come back digit for digit, which a detour through a double would not manage, while 2.9
    // becomes 2 and 0.5 becomes 0. In the error paths the index is the entry's position in the
    // reply's array: the null parameter sits behind a good service, hence services[1], and that
    // good service is lost with the rest.
    const Case cases[] = {
        // Each object with a string name and a string url is kept under its name; the last one wins.
        {R"({"services": [{"name": "ads", "url": "https://a/1/"}, {"name": "ads", "url": "https://a/2/"}]})",
         "ads=https://a/2/{}"},
        {R"({"services": []})", ""},
        // Any other entry is skipped, and the others are kept.
        {R"({"services": [{"name": "ads"}, )" + service + "]}", "time=https://t/{}"},
        {R"({"services": [{"url": "https://a/"}, )" + service + "]}", "time=https://t/{}"},
        {R"({"services": [{"name": 3, "url": "https://a/"}, )" + service + "]}", "time=https://t/{}"},
        {R"({"services": [{"name": null, "url": "https://a/"}, )" + service + "]}", "time=https://t/{}"},
        {R"({"services": [{"name": "ads", "url": ["https://a/"]}, )" + service + "]}", "time=https://t/{}"},
        {R"({"services": [{"name": "", "url": "https://a/"}, )" + service + "]}", "time=https://t/{}"},
        {R"({"services": [7, "ads", null, [], true, )" + service + "]}", "time=https://t/{}"},
        // A skipped entry's parameters are not read, whatever they hold.
        {R"({"services": [{"name": "ads", "parameters": {"p": null}}, )" + service + "]}",
         "time=https://t/{}"},
        // Parameters become text; a fraction is dropped; parameters that are not an object are skipped.
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"n": 2.0, "b": true, "f": false,
            "s": "text", "big": 9223372036854775807, "part": 2.9, "zero": 0.5}}]})",
         "a=https://a/{b=true,big=9223372036854775807,f=false,n=2,part=2,s=text,zero=0}"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": "ignored"}]})", "a=https://a/{}"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": [1]}]})", "a=https://a/{}"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": null}]})", "a=https://a/{}"},
        // A parameter of a kept service that has no text form refuses the whole reply.
        {R"({"services": [)" + service +
             R"(, {"name": "a", "url": "https://a/", "parameters": {"p": null}}]})",
         unsupported + R"("services[1].parameters.p" is null)"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"p": [1]}}]})",
         unsupported + R"("services[0].parameters.p" is an array)"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"p": {}}}]})",
         unsupported + R"("services[0].parameters.p" is an object)"},
        // A number whose whole part has no unsigned 64-bit form here refuses it too.
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"n": -1}}]})",
         parseError + R"(: "services[0].parameters.n" is out of range)"},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"n": 18446744073709551615}}]})",
         parseError + R"(: "services[0].parameters.n" is out of range)"},
        // A reply that is not a configuration.
        {R"({"services": {}})", parseError + R"(: "services" is not an array)"},
        {R"({"services": null})", parseError + R"(: "services" is missing)"},
        {R"({"other": []})", parseError + R"(: "services" is missing)"},
        {R"([1, 2])", parseError + ": The document is not an object"},
        {R"({"services": [)", parseError},
        {"", parseError}, // an empty reply is no document
        {"not json", parseError},
        {R"({"services": [{"name": "a", "url": "https://a/", "parameters": {"p": -}}]})", parseError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text), c.expected) << c.text;

    // Nesting far beyond the reader's limit fails as any unreadable reply does.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The brackets are balanced, so the text is valid JSON and depth is the only reason to refuse
    // it. Without a limit, the inner arrays would be skipped as entries that are not objects and
    // the result would be "".
    EXPECT_EQ(parsed(R"({"services": )" + deep + "}"), parseError);
}

TEST_F(ConfigParserTest, RefusesServiceAddressesThatMayNotReceiveTheToken) {
    // A service whose address may not receive the token is dropped with a warning; the others stay.
    const std::string text = R"({"services": [{"name": "plain", "url": "http://cloud.example/p/",
        "parameters": {"p": 1}}, {"name": "local", "url": "http://127.0.0.1:9/l/"},
        {"name": "safe", "url": "https://cloud.example/s/"}]})";
    {
        // The capture lives in its own block, so it covers the first parse alone and is gone
        // before the setting changes.
        support::LogCapture log;
        EXPECT_EQ(parsed(text), "safe=https://cloud.example/s/{}");
        // A count of exactly 1 fails both when the warning is missing and when it is repeated.
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Cloud",
                            "Service \"plain\" ignored: its address is not https"),
                  1);
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Cloud",
                            "Service \"local\" ignored: its address is not https"),
                  1);
    }
    // The setting opens plain http for the loopback address alone: "local" is now kept, while
    // "plain", also http but on a named host, is still dropped.
    util::Settings::instance().set("cloudLoopbackHttp", "true");
    EXPECT_EQ(parsed(text), "local=http://127.0.0.1:9/l/{} safe=https://cloud.example/s/{}");
}

// A constant time makes the expected expiries exact: each positive one is 1900000000 plus the
// reply's "expiresIn".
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
    // 3600 gives 1900000000 + 3600 = 1900003600. With 316224000 the sum is 2216224000, beyond a
    // signed 32-bit integer, so the expiry has to be kept in a wider type. The lowest 64-bit value
    // gives 0 like any other negative one. An empty refresh token is reported with the same
    // message as an empty access token, and the token with a line break in it is refused with a
    // message of its own.
    const Case cases[] = {
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 3600})", "a r 1900003600"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 1})", "a r 1900000001"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 0})", "a r 0"},
        // 0 or less: no expiry is known.
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": -1})", "a r 0"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": -9223372036854775808})", "a r 0"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 3600.0})", "a r 1900003600"},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": 316224000})", "a r 2216224000"},
        {R"({"accessToken": 5, "refreshToken": "r", "expiresIn": 1})",
         jsonError + ": \"accessToken\" is not a string"},
        {R"({"accessToken": "a", "refreshToken": null, "expiresIn": 1})",
         jsonError + ": \"refreshToken\" is missing"},
        {R"([])", jsonError + ": The document is not an object"},
        {"", jsonError}, // an empty reply is no document
        {"{", jsonError},
        {R"({"accessToken": "a", "refreshToken": "r", "expiresIn": -})", jsonError},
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
            // The message takes the place of the three fields, so one comparison below serves both
            // kinds of row, and a reply accepted by mistake shows its tokens in the failure.
            outcome = e.what();
            EXPECT_EQ(e.getStatus(), -1);
        }
        EXPECT_EQ(outcome, c.expected) << c.text;
    }
    // The clock is a static setting that no fixture resets, so the test has to let go of fixedNow
    // itself.
    nimbl::Cloud::setClock(nullptr);
}

TEST(AccessParserTest, AnExpiryThatIsNotAWholeNumberOfSecondsInRangeRefusesTheReply) {
    nimbl::Cloud::setClock(&fixedNow);
    const std::string refused = "JSON parse error when parsing access response: \"expiresIn\" ";
    struct Case {
        // Kept as text because a C++ number could not carry these cases: 1e-400 would already have
        // become 0 before it reached the parser.
        const char* expiresIn; // the member's JSON text, or nullptr for none
        std::string message;
    };
    // Near 9007199254740993, just above 2^53, neighbouring doubles are 2 apart, so the .5 is lost
    // on conversion, and 1e-400 turns into 0. Both must still be refused, so testing the converted
    // double for a fraction is not enough. 316224001 is one more than the largest value the test
    // above sees accepted.
    const Case cases[] = {
        {"0.5", refused + "is not a whole number"},
        {"3600.9", refused + "is not a whole number"},
        // Fractions whose doubles are whole numbers.
        {"-9007199254740993.5", refused + "is not a whole number"},
        {"1e-400", refused + "is not a whole number"},
        {"18446744073709551615", refused + "is out of range"},
        {"9223372036854775807", refused + "is out of range"},
        {"316224001", refused + "is out of range"},
        {"-1e300", refused + "is out of range"},
        {"\"3600\"", refused + "is not a number"},
        {"null", refused + "is missing"},
        {nullptr, refused + "is missing"},
    };
    for (const Case& c : cases) {
        // A null expiresIn leaves the member out of the object altogether, which must give the
        // same message as a JSON null.
        const std::string text = std::string(R"({"accessToken": "a", "refreshToken": "r")") +
                                 (c.expiresIn ? std::string(R"(, "expiresIn": )") + c.expiresIn : "") + "}";
        try {
            const nimbl::Tokens tokens = nimbl::JsonAccessParser().parse(text);
            // A non-fatal failure, so the remaining rows still run and the clock is still put back
            // at the end.
            ADD_FAILURE() << text << " gave the expiry " << tokens.getExpiry();
        } catch (const CloudServiceException& e) {
            EXPECT_EQ(e.what(), c.message) << text;
        }
    }
    nimbl::Cloud::setClock(nullptr);
}

class SecureStorageTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        // The base version must be called by name because this override replaces it, and it comes
        // first so that the roots exist before the registry key is chosen.
        RootsFixture::SetUp();
        support::useDevelopmentRegistryKey();
    }
    void TearDown() override { util::Settings::instance().reset(); }
};

TEST_F(SecureStorageTest, KeepsStringsUnderTheCloudMember) {
    nimbl::SecureStorage storage;
    EXPECT_EQ(storage.get("never set"), "");
    {
        // The block destroys the accessor before the storage is used again, so the two do not have
        // the registry open at the same time.
        util::RegistryAccessor accessor;
        accessor.registry()["cloud"] = "not an object";
    }
    // A "cloud" member of the wrong type reads as if nothing were stored, and the set() below must
    // still succeed over it.
    EXPECT_EQ(storage.get("key"), "");
    storage.set("key", "value");
    EXPECT_EQ(storage.get("key"), "value");
    storage.remove("key");
    // Removing a key that is already gone must do nothing, not fail.
    storage.remove("key");
    EXPECT_EQ(storage.get("key"), "");
}

} // namespace
