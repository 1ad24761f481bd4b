/*
 * Builds the POST requests for a vote and a race-event claim, and turns reply bodies into JSON
 * documents. Both builders fill a body and pass it, with its path and the text to hash, through
 * one helper that logs it before making the request. The readers report a bad body by returning
 * false instead of letting the JSON exception out.
 */
#include "screens/BarRequest.h"

#include "core/Util.h"

#include <lang/Log.h>

namespace {

GameServerRequest postLogged(const std::string& path, const std::string& hashText, const util::JSON& body) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Sending: %s",
                   documentForLog(body).c_str());
    // The request takes the unmasked body: masking for the log worked on a copy.
    return GameServerRequest::post(path, hashText, body);
}

} // namespace

GameServerRequest BarRequest::vote(const std::string& deviceId, int raceId,
                                   const std::array<std::string, 3>& karts) {
    util::JSON body = util::JSON::Members();
    body["selectedKarts"] =
        util::JSON::Elements{util::JSON(karts[0]), util::JSON(karts[1]), util::JSON(karts[2])};
    body["deviceId"] = deviceId;
    body["raceId"] = raceId;
    // The id and the number are joined without a separator: "A1" and 7 hash as "A17".
    return postLogged("/selectcontestants", deviceId + std::to_string(raceId), body);
}

GameServerRequest BarRequest::claim(const std::string& deviceId, const std::string& incidentId,
                                    const std::optional<std::string>& qrCode) {
    util::JSON body = util::JSON::Members();
    body["deviceId"] = deviceId;
    body["incidentId"] = incidentId;
    // Without a value the member is left out altogether; an empty string would still be sent.
    if (qrCode) {
        body["qrCode"] = *qrCode;
    }
    return postLogged("/handleincident", deviceId + incidentId, body);
}

bool BarRequest::readBody(const net::HttpResponse& response, util::JSON& document) {
    // The application's pacing of the request has logged what was wrong with it, once.
    try {
        document.parseStrict(response.body);
    } catch (const util::JSON::ParseError&) {
        return false;
    }
    // Text such as "[1]" parses but is no object, so `document` can be overwritten even when the
    // result is false.
    return document.isObject();
}

bool BarRequest::readBody(const net::HttpResponse& response, util::JSON& document,
                          const util::Schema& schema) {
    try {
        // A body that fails to parse or breaks the schema throws before the assignment, so
        // `document` then keeps its earlier content.
        document = util::parseDocument(response.body, schema);
    } catch (const util::JSON::JSONException&) {
        return false;
    }
    return true;
}
