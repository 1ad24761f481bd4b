#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <memory>
#include <net/HttpResponse.h>
#include <string>
#include <vector>

class GameServerClient;
class QrScanner;

namespace dmma {

/// Runs the camera scanner (QrScanner) while at least one dmma::Qr is attached and turns what it decodes
/// into the events of dmma::Qr.
///
/// Each logic pass posts dmma::Qr::QRCODE_DECODED for a newly decoded code. When some attached dmma::Qr has
/// "identify" set, the camera is closed and the code is sent to the game server's "/scanglimmet" on a
/// worker (GameServerClient): a 200 answer with the texts "glimmetType" and "qrCode" posts
/// dmma::Qr::KART_IDENTIFIED and leaves the camera closed; any other answer, or a 200 answer that does not
/// read so, posts dmma::Qr::KART_IDENTIFICATION_ERROR and opens the camera again; an exchange that fails
/// logs "Error in HTTP thread" and opens the camera again. A code that a decode still under way delivers
/// after the camera closed is dropped, so one code held to the camera makes one request.
///
/// When the last dmma::Qr leaves, the scanner goes (closing the camera) and a request under way is
/// cancelled and waited for; so is it when the system goes. Created by name as "dmma::QrSystem". Main
/// thread only.
class QrSystem : public ecs::System {
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::QrSystem"};

    /// No scanner yet; runs update on ecs::System::UPDATE_LOGIC and listens for the scan answers.
    QrSystem();
    ~QrSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// The last dmma::Qr to leave takes the scanner and the request under way with it.
    void remove(ecs::Component* component) override;

    /// Makes and starts the scanner when a dmma::Qr is attached, then handles a decoded code.
    void update(float dt);

    /// The scanner, or null while no dmma::Qr is attached.
    QrScanner* scanner() const { return m_scanner.get(); }
    /// The number of scan requests not yet ended.
    int requestsRunning() const;
    /// Changes the pause after a failed exchange before the camera opens again (tests shorten it).
    void setFailurePause(int milliseconds);

private:
    /// Sends `code` to the game server for identification.
    void requestIdentification(const std::string& code);
    /// The game server answered the scan request.
    void scanAnswered(const net::HttpResponse& response);
    /// The scan request ended without an answer.
    void scanFailed();
    /// Opens the camera again, when there is a scanner, and posts the identification error.
    void identificationFailed(const net::HttpResponse& response);

    std::unique_ptr<QrScanner> m_scanner;
    std::unique_ptr<GameServerClient> m_requests;
    /// The device id the requests name, read at the first request.
    std::string m_deviceId;
    int m_failurePauseMs;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

} // namespace dmma
