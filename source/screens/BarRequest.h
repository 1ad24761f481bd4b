#pragma once

#include "core/GameServerRequest.h"

#include <array>
#include <net/HttpResponse.h>
#include <optional>
#include <string>
#include <util/JSON.h>
#include <util/JSONSchema.h>

/// The game-server requests of the main screen's bars, the vote and the race-event claim, and the reading of
/// their replies.
///
/// A request is built on the main thread from everything it sends (the device id, the race or race-event id,
/// the karts, the QR text) and handed to GameApp::sendScreenRequest, whose worker reports back only through
/// the event bus:
///
/// ```
/// GameApp* app = Singleton<GameApp>::m_instance;
/// app->sendScreenRequest(BarRequest::vote(app->deviceId(), app->getUpcomingRaceId(), karts),
///                        MainVoteState::SELECTION_RESPONSE, MainVoteState::SELECTION_FAILED);
/// ```
///
/// Building a request logs its body, "Sending:\n" and the body indented, at INFO under the empty tag, with
/// "deviceId" hidden. Main thread only.
class BarRequest {
public:
    /// POST "/selectcontestants" of {"deviceId", "raceId", "selectedKarts"}, hashed over the device id and
    /// the race id in decimal.
    static GameServerRequest vote(const std::string& deviceId, int raceId,
                                  const std::array<std::string, 3>& karts);

    /// POST "/handleincident" of {"deviceId", "incidentId"}, plus "qrCode" for a claim by scanning; hashed
    /// over the device id and the race-event id only.
    static GameServerRequest claim(const std::string& deviceId, const std::string& incidentId,
                                   const std::optional<std::string>& qrCode);

    /// The JSON object of a reply's body in `document`; false for a body that is not JSON text or not an
    /// object. Nothing is logged: GameApp::sendScreenRequest logged the trouble when it started.
    static bool readBody(const net::HttpResponse& response, util::JSON& document);

    /// The body of a reply in `document` when it is JSON text that follows `schema` (a claim's reply:
    /// claimReplySchema()); false otherwise, and nothing is logged, as above.
    static bool readBody(const net::HttpResponse& response, util::JSON& document, const util::Schema& schema);
};
