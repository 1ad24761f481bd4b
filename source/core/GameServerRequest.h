#pragma once

#include "core/GameServerSettings.h"

#include <atomic>
#include <net/HttpResponse.h>
#include <string>
#include <util/JSON.h>

/// One game-server request as every request of the client frames it: the "x-hash" header over the device
/// id, the request's parameter text and the salt, the "x-client-version" header, and for a POST the header
/// "Content-type: application/json" with a compact JSON body.
///
/// Build it on the main thread, where the device id and the parameters are read, and send it on any thread:
///
/// ```
/// util::JSON body;
/// body["deviceId"] = deviceId;
/// body["raceId"] = raceId;
/// GameServerRequest request =
///     GameServerRequest::post("/startnextincident", deviceId + std::to_string(raceId), body);
/// net::HttpResponse response = request.send(GameServerSettings::read(), nullptr);
/// ```
///
/// A plain value; send() may run on several threads at once.
class GameServerRequest {
public:
    /// A GET of `path` (which starts with "/"); `hashText` is the device id followed by the parameter text.
    static GameServerRequest get(const std::string& path, const std::string& hashText);

    /// A POST of `body` as compact JSON text to `path`.
    static GameServerRequest post(const std::string& path, const std::string& hashText,
                                  const util::JSON& body);

    /// Performs the exchange on the calling thread: to `server`'s base address followed by the path.
    /// @param cancel when not null and raised, the exchange ends within about a second by throwing.
    /// @throws net::HttpRequestException on a transport failure.
    net::HttpResponse send(const GameServerSettings& server, const std::atomic<bool>* cancel) const;

    const std::string& path() const { return m_path; }
    bool isPost() const { return m_post; }
    /// The compact body text; empty for a GET.
    const std::string& body() const { return m_body; }

private:
    GameServerRequest() = default;

    std::string m_path;
    std::string m_hashText;
    std::string m_body;
    bool m_post = false;
};
