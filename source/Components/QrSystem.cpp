#include "Components/QrSystem.h"

#include "Components/Qr.h"
#include "Components/QrScanner.h"
#include "Components/Registration.h"
#include "core/GameServerClient.h"
#include "core/GameServerRequest.h"
#include "core/Util.h"
#include "linux/DeviceID.h"

#include <exception>
#include <lang/Log.h>
#include <util/JSON.h>

namespace dmma {
namespace {

/// The game server's answer to a scan request, posted by the request's worker.
const lang::event::Event<void(net::HttpResponse)> QR_SCAN_ANSWERED;
/// A scan request that ended without an answer.
const lang::event::Event<void()> QR_SCAN_FAILED;

const char* const SCAN_PATH = "/scanglimmet";

} // namespace

QrSystem::QrSystem() : m_failurePauseMs(GameServerClient::FAILURE_PAUSE_MS) {
    registerTypes();
    registerHandler(UPDATE_LOGIC, {this, &QrSystem::update});
    m_links.push_back(
        lang::event::listen(QR_SCAN_ANSWERED, [this](const net::HttpResponse& response) { scanAnswered(response); }));
    m_links.push_back(lang::event::listen(QR_SCAN_FAILED, [this] { scanFailed(); }));
}

QrSystem::~QrSystem() {
    // The request's worker goes first: nothing it posts may reach a system that is gone.
    m_requests.reset();
    m_links.clear();
    m_scanner.reset();
}

void QrSystem::remove(ecs::Component* component) {
    System::remove(component);
    if (components().empty()) {
        m_requests.reset();
        m_scanner.reset();
    }
}

int QrSystem::requestsRunning() const {
    return m_requests ? m_requests->running() : 0;
}

void QrSystem::setFailurePause(int milliseconds) {
    m_failurePauseMs = milliseconds;
    if (m_requests) {
        m_requests->setFailurePause(milliseconds);
    }
}

void QrSystem::update(float) {
    if (components().empty()) {
        return;
    }
    if (!m_scanner) {
        m_scanner = std::make_unique<QrScanner>();
        m_scanner->start();
    }
    if (!m_scanner->isRecognized()) {
        return;
    }
    m_scanner->clearRecognized();
    if (!m_scanner->isCameraOpen()) {
        return; // a decode that was under way when the camera closed for a request: the code is being asked
    }
    const std::string code = m_scanner->getText();
    lang::event::post(Qr::QRCODE_DECODED, code);
    for (const lang::Ptr<ecs::Component>& component : components()) {
        if (component->type() == Qr::TYPE && static_cast<const Qr&>(*component).identify()) {
            m_scanner->stop(); // no further code is read while the server is asked
            requestIdentification(code);
            return;
        }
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
            m_requests->setFailurePause(m_failurePauseMs);
        }
        m_requests->start(request, QR_SCAN_ANSWERED, QR_SCAN_FAILED);
    } catch (const std::exception&) {
        scanFailed();
    }
}

void QrSystem::scanAnswered(const net::HttpResponse& response) {
    if (response.status != 200) {
        identificationFailed(response);
        return;
    }
    std::string glimmetType;
    std::string qrCode;
    try {
        util::JSON answer;
        answer.parse(response.body);
        // The answer goes to the log without the code a toy kart carries, nor the device id.
        util::JSON logged = maskedForLog(answer);
        if (logged.hasString("qrCode")) {
            logged["qrCode"] = "(hidden)";
        }
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s", logged.toString().c_str());
        if (!answer.hasString("glimmetType") || !answer.hasString("qrCode")) {
            identificationFailed(response);
            return;
        }
        glimmetType = answer.getString("glimmetType");
        qrCode = answer.getString("qrCode");
    } catch (const std::exception&) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "The scan answer is not a JSON object (%zu bytes)", response.body.size());
        identificationFailed(response);
        return;
    }
    lang::event::post(Qr::KART_IDENTIFIED, glimmetType, qrCode);
}

void QrSystem::identificationFailed(const net::HttpResponse& response) {
    if (m_scanner) {
        m_scanner->start();
    }
    lang::event::post(Qr::KART_IDENTIFICATION_ERROR, response);
}

void QrSystem::scanFailed() {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Error in HTTP thread");
    if (m_scanner) {
        m_scanner->start();
    }
}

} // namespace dmma
