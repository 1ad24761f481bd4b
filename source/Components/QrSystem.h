#pragma once

#include "core/RequestPacer.h"

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <memory>
#include <net/HttpResponse.h>
#include <string>

class GameServerClient;
class QrScanner;

namespace dmma {

/// Runs the camera scanner (QrScanner) while at least one dmma::Qr that is not paused is attached, and turns
/// what it decodes into the events of dmma::Qr.
///
/// Each logic pass posts dmma::Qr::QRCODE_DECODED for a newly decoded code. When some attached dmma::Qr that
/// is not paused has "identify" set, the camera is closed and the code is sent to the game server's
/// "/scanglimmet" on a worker (GameServerClient): a 200 answer with the texts "glimmetType" and "qrCode"
/// posts dmma::Qr::KART_IDENTIFIED and leaves the camera closed; any other answer, or a 200 answer that does
/// not read so, posts dmma::Qr::KART_IDENTIFICATION_ERROR; an exchange that fails posts nothing. After a
/// failure the camera opens again once the next identification is due (RequestPacer: about 1 s, doubling
/// up to 60 s while failures go on, on lang::System's clock), unless every dmma::Qr is paused by then. A
/// code that a decode still under way delivers after the camera closed is dropped, so one code held to the
/// camera makes one request.
///
/// Each kind of failure is logged once, at WARNING under the empty tag, when it begins ("Scan request
/// /scanglimmet failed: status 404", "... failed: connection refused"), and the first success after
/// failures once at INFO ("Scan request /scanglimmet answered again"); the code itself never reaches the
/// log.
///
/// When the last dmma::Qr leaves, the scanner goes (closing the camera) and a request under way is
/// cancelled, its outcome dropped; so is it when the system goes. The pacing outlives the scanner, so a
/// page built again does not ask sooner. Created by name as "dmma::QrSystem". Main thread only.
class QrSystem : public ecs::System {
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::QrSystem"};

    /// No scanner yet; runs update on ecs::System::UPDATE_LOGIC.
    QrSystem();
    ~QrSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// The last dmma::Qr to leave takes the scanner and the request under way with it.
    void remove(ecs::Component* component) override;

    /// Makes the scanner when a dmma::Qr is attached, opens or closes the camera as the components and the
    /// pacing ask, then handles a decoded code.
    void update(float dt);

    /// The scanner, or null while no dmma::Qr is attached.
    QrScanner* scanner() const { return m_scanner.get(); }
    /// The number of scan requests not yet ended.
    int requestsRunning() const;
    /// When the next identification may go.
    const RequestPacer& pacer() const { return m_pacer; }

private:
    /// Sends `code` to the game server for identification.
    void requestIdentification(const std::string& code);
    /// The game server answered the scan request.
    void scanAnswered(const net::HttpResponse& response);
    /// The scan request ended without an answer, for `cause`.
    void scanFailed(const std::string& cause);
    /// Paces the next identification after `cause` and posts the identification error.
    void identificationFailed(const net::HttpResponse& response, const std::string& cause);

    std::unique_ptr<QrScanner> m_scanner;
    std::unique_ptr<GameServerClient> m_requests;
    /// The device id the requests name, read at the first request.
    std::string m_deviceId;
    RequestPacer m_pacer;
    /// The camera was opened for the components and not closed since.
    bool m_scanning = false;
    /// A request is under way.
    bool m_asking = false;
    /// A kart was identified: the camera stays closed until the scanner goes.
    bool m_identified = false;
};

} // namespace dmma
