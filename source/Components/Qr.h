#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <net/HttpResponse.h>
#include <string>

namespace dmma {

/// Asks for QR codes: while at least one is attached, dmma::QrSystem keeps the camera scanner running and
/// announces every decoded text with QRCODE_DECODED. With "identify" set, the system closes the camera
/// after a decoded code and asks the game server which toy kart the code belongs to; the answer comes as
/// KART_IDENTIFIED or KART_IDENTIFICATION_ERROR.
///
/// The three events are posted (lang::event::post) and delivered at the main thread's next event
/// processing:
///
/// ```
/// link = lang::event::listen(dmma::Qr::KART_IDENTIFIED, [this](const std::string& kind,
///                                                              const std::string& code) {
///     showKart(kind);
/// });
/// ```
///
/// A page that shows something in place of the scan (an alert over the scan screen) pauses its dmma::Qr:
/// while every attached dmma::Qr is paused, the camera stays closed, so nothing is decoded or sent.
///
/// Property "identify" (bool, default false). Joins "dmma::QrSystem". Created by name as "dmma::Qr".
class Qr : public ecs::Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::Qr"};

    /// A code was decoded: (code).
    static const lang::event::Event<void(const std::string& code)> QRCODE_DECODED;
    /// The game server named the kart of a code: (kind of kart, the code as the server knows it).
    static const lang::event::Event<void(const std::string& glimmetType, const std::string& qrCode)>
        KART_IDENTIFIED;
    /// The game server answered, but not with an identification: (its response).
    static const lang::event::Event<void(const net::HttpResponse& response)> KART_IDENTIFICATION_ERROR;

    Qr();
    ~Qr() override;

    lang::Identifier type() const override { return TYPE; }

    bool identify() const { return m_identify.get(); }
    void setIdentify(bool identify) { m_identify.set(identify); }

    /// Whether this component has stopped asking for codes; false after construction.
    bool paused() const { return m_paused; }
    /// Stops (true) or resumes (false) this component's asking for codes.
    void setPaused(bool paused) { m_paused = paused; }

private:
    lang::Property<bool> m_identify;
    bool m_paused = false;
};

} // namespace dmma
