#include "Components/QrSystem.h"

#include "Components/Qr.h"
#include "Components/QrScanner.h"
#include "Components/Registration.h"
#include "core/GameServerClient.h"
#include "core/GameServerRequest.h"
#include "core/StateDocumentCheck.h"
#include "core/Util.h"
#include "linux/DeviceID.h"

#include <exception>
#include <lang/Log.h>
#include <util/JSON.h>

namespace dmma {
namespace {

const char* const SCAN_PATH = "/scanglimmet";

} // namespace

QrSystem::QrSystem() : m_pacer(std::string("Scan request ") + SCAN_PATH, "answered again") {
    registerTypes();
    registerHandler(UPDATE_LOGIC, {this, &QrSystem::update});
}

QrSystem::~QrSystem() {
    // The request's outcome goes first: it may not reach a system that is gone.
    m_requests.reset();
    m_scanner.reset();
}

void QrSystem::remove(ecs::Component* component) {
    System::remove(component);
    if (components().empty()) {
        m_requests.reset();
        m_scanner.reset();
        m_scanning = false;
        m_asking = false;
        m_identified = false;
    }
}

int QrSystem::requestsRunning() const {
    return m_requests ? m_requests->running() : 0;
}

void QrSystem::update(float) {
    if (components().empty()) {
        return;
    }
    if (!m_scanner) {
        m_scanner = std::make_unique<QrScanner>();
    }
    bool wanted = false;
    bool identify = false;
    for (const lang::Ptr<ecs::Component>& component : components()) {
        if (component->type() == Qr::TYPE && !static_cast<const Qr&>(*component).paused()) {
            wanted = true;
            identify = identify || static_cast<const Qr&>(*component).identify();
        }
    }
    const bool scan = wanted && !m_asking && !m_identified && (!identify || m_pacer.isDue());
    if (scan != m_scanning) {
        m_scanning = scan;
        scan ? m_scanner->start() : m_scanner->stop();
    }
    if (!m_scanner->isRecognized()) {
        return;
    }
    m_scanner->clearRecognized();
    if (!scan || !m_scanner->isCameraOpen()) {
        return; // a decode that was under way when the camera closed
    }
    const std::string code = m_scanner->getText();
    lang::event::post(Qr::QRCODE_DECODED, code);
    if (identify) {
        m_scanning = false;
        m_scanner->stop(); // no further code is read while the server is asked
        m_asking = true;
        requestIdentification(code);
    }
}

void QrSystem::requestIdentification(const std::string& code) {
    try {
        // Reading the id goes through the registry file: once per system is enough.
        if (m_deviceId.empty()) {
            m_deviceId = getDeviceID();
        }
        const std::string& deviceId = m_deviceId;
        util::JSON body = util::JSON::Members();
        body["deviceId"] = deviceId;
        body["qrCode"] = code;
        const GameServerRequest request = GameServerRequest::post(SCAN_PATH, deviceId + code, body);
        if (!m_requests) {
            m_requests = std::make_unique<GameServerClient>();
        }
        // The client runs neither handler once it is gone, and it goes before the system does.
        m_requests->start(
            request, [this](const net::HttpResponse& response) { scanAnswered(response); },
            [this](GameServerClient::Failure cause) { scanFailed(GameServerClient::describe(cause)); });
    } catch (const std::exception&) {
        scanFailed("the request could not be made");
    }
}

void QrSystem::scanAnswered(const net::HttpResponse& response) {
    m_asking = false;
    if (response.status != 200) {
        identificationFailed(response, "status " + std::to_string(response.status));
        return;
    }
    std::string glimmetType;
    std::string qrCode;
    util::JSON answer;
    try {
        answer.parseStrict(response.body);
    } catch (const util::JSON::ParseError&) {
        identificationFailed(response, "the reply is not JSON");
        return;
    }
    std::string refusal;
    try {
        kartIdentifiedSchema().check(answer);
    } catch (const util::BadMember& e) {
        refusal = e.what();
    }
    // A refused answer is shown once, when its refusal starts, rather than at every attempt.
    if (refusal.empty() || refusal != m_pacer.cause()) {
        // The answer goes to the log without the code a toy kart carries; documentForLog() hides the rest.
        util::JSON logged = answer;
        if (logged.hasString("qrCode")) {
            logged["qrCode"] = "(hidden)";
        }
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s",
                       documentForLog(logged).c_str());
    }
    if (!refusal.empty()) {
        identificationFailed(response, refusal);
        return;
    }
    glimmetType = answer.getString("glimmetType");
    qrCode = answer.getString("qrCode");
    m_pacer.succeeded();
    m_identified = true;
    lang::event::post(Qr::KART_IDENTIFIED, glimmetType, qrCode);
}

void QrSystem::identificationFailed(const net::HttpResponse& response, const std::string& cause) {
    m_pacer.failed(cause);
    lang::event::post(Qr::KART_IDENTIFICATION_ERROR, response);
}

void QrSystem::scanFailed(const std::string& cause) {
    m_asking = false;
    m_pacer.failed(cause);
}

} // namespace dmma
