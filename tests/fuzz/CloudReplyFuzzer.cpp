// Reads arbitrary bytes as a reply of the cloud; the first byte picks the reader and the rest is the reply:
//
// - 0: a login reply (nimbl::JsonAccessParser): refused with nimbl::CloudServiceException, or tokens that
//   are not empty, hold no control character and expire at a time not before now (or never, 0);
// - 1: a service configuration (nimbl::JsonConfigParser): refused with nimbl::CloudServiceException, or
//   services that each have a name and an address the access token may travel to;
// - 2: the server time (nimbl::Time::parseReply): a "time" that is an integer within 64 bits reads as
//   itself; anything else is refused with an exception of the JSON reader, of util::JSONNumbers or
//   nimbl::CloudServiceException;
// - 3: the properties of a video ad's overlay (nimbl::ads::VideoOverlay), for a video of 30 s played
//   through: the skip countdown is never longer than the video, and a "minViewTimeSeconds" of 1 s or more
//   that it takes is the one the reply gives (cut to the video's length), never another number.
//
// Any other exception escapes and counts as a crash. The user profile has no reader (the device login asks
// for none), and the ad replies go through the ad manager (ad_reply_fuzzer).

#include <algorithm>
#include <cerrno>
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/JsonAccessParser.h>
#include <cloud/JsonConfigParser.h>
#include <cloud/Time.h>
#include <cloud/ads/VideoOverlay.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lang/Exception.h>
#include <string>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <util/Settings.h>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

bool holdsControlCharacters(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

void readLogin(const std::string& reply) {
    nimbl::Tokens tokens;
    const std::int64_t before = nimbl::Cloud::now();
    try {
        tokens = nimbl::JsonAccessParser().parse(reply);
    } catch (const nimbl::CloudServiceException&) {
        return;
    }
    if (tokens.getAccessToken().empty() || tokens.getRefreshToken().empty() ||
        holdsControlCharacters(tokens.getAccessToken()) || holdsControlCharacters(tokens.getRefreshToken()))
        fail("A token that no request may carry was taken");
    if (tokens.getExpiry() != 0 && tokens.getExpiry() < before)
        fail("The tokens expire before they were read: " + std::to_string(tokens.getExpiry()));
}

void readConfiguration(const std::string& reply) {
    nimbl::ServiceConfigurationTable::Map services;
    try {
        services = nimbl::JsonConfigParser().parse(reply);
    } catch (const nimbl::CloudServiceException&) {
        return;
    }
    for (const auto& [name, service] : services) {
        if (name.empty() || name != service.getName() || !nimbl::Cloud::isTrustedAddress(service.getUrl()))
            fail("The service \"" + name + "\" was taken with the address " + service.getUrl());
    }
}

/// The integer whose digits `number` writes as, when it writes as one within 64 bits.
bool wholeWithin64Bits(const util::JSON& number, std::int64_t& value) {
    const std::string text = number.toString(false);
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0')
        return false;
    value = parsed;
    return true;
}

void readServerTime(const std::string& reply) {
    util::JSON document;
    try {
        document.parse(reply);
    } catch (const util::JSON::ParseError&) {
    }
    std::int64_t expected = 0;
    const bool whole = document.isObject() && document.hasNumber("time") &&
                       wholeWithin64Bits(document.get("time"), expected);
    std::int64_t time = 0;
    try {
        time = nimbl::Time::parseReply(reply);
    } catch (const util::BadMember&) {
        if (whole)
            fail("The whole time " + std::to_string(expected) + " was refused");
        return;
    } catch (const util::JSON::JSONException&) {
        return;
    } catch (const nimbl::CloudServiceException&) {
        return;
    }
    if (whole && time != expected)
        fail("The time " + std::to_string(expected) + " read as " + std::to_string(time));
}

void readOverlayProperties(const std::string& reply) {
    constexpr double VIDEO_SECONDS = 30;
    nimbl::ads::VideoOverlay overlay;
    overlay.setFrame(320, 480);
    overlay.setProperties(reply);
    overlay.onStart(VIDEO_SECONDS);
    const int countdown = overlay.skipCountdownSeconds();
    if (overlay.isSkippable() && countdown > VIDEO_SECONDS)
        fail("A skip countdown of " + std::to_string(countdown) + " s for a video of 30 s");
    util::JSON properties;
    try {
        properties.parse(reply);
    } catch (const util::JSON::ParseError&) {
    }
    if (overlay.isSkippable() && countdown != 0 && properties.isObject() &&
        properties.hasNumber("minViewTimeSeconds")) {
        const double given = properties.get("minViewTimeSeconds").getDouble();
        const double expected = std::min(std::trunc(given), VIDEO_SECONDS);
        if (given >= 1 && countdown != expected)
            fail("\"minViewTimeSeconds\" " + properties.get("minViewTimeSeconds").toString(false) +
                 " gave a countdown of " + std::to_string(countdown) + " s");
    }
    for (int second = 0; second <= 31; ++second)
        overlay.onUpdate(second, VIDEO_SECONDS);
    overlay.onEnd();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Development addresses: loopback http may carry the token, as in the committed development settings.
    util::Settings::instance().set("cloudLoopbackHttp", "true");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        readLogin(reply);
        break;
    case 1:
        readConfiguration(reply);
        break;
    case 2:
        readServerTime(reply);
        break;
    default:
        readOverlayProperties(reply);
        break;
    }
    return 0;
}
