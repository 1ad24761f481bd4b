/*
 * Defines the events and ties each new component to type registration, its "identify" property and
 * QrSystem.
 */
#include "Components/Qr.h"

#include "Components/QrSystem.h"
#include "Components/Registration.h"

namespace dmma {

// Numbered in this order.
const lang::event::Event<void(const std::string&)> Qr::QRCODE_DECODED;
const lang::event::Event<void(const std::string&, const std::string&)> Qr::KART_IDENTIFIED;
const lang::event::Event<void(const net::HttpResponse&)> Qr::KART_IDENTIFICATION_ERROR;

// Each construction calls registerTypes(), which does its work only the first time.
Qr::Qr() {
    registerTypes();
    registerProperty("identify", m_identify);
    registerToSystem(QrSystem::TYPE);
}

Qr::~Qr() = default;

} // namespace dmma
