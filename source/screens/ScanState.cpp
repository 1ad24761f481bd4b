/*
 * Runs one scan as a small state machine around m_waiting. A decoded code sets the flag and starts
 * the effect; the server's answer arrives separately and is only stored, and
 * finishScanWhenIdentified joins the two, normally when a run of the effect ends. A refusal, an
 * unknown kart or the time-out clears the flag and opens an alert instead. Closing that alert
 * detaches the scan dialog, whose detach handler requests the reload, so recovery goes through a
 * rebuilt screen and not through resetting members.
 */
#include "screens/ScanState.h"

#include "Components/Qr.h"
#include "core/GameApp.h"
#include "core/SharedSelectionState.h"
#include "core/Singleton.h"
#include "screens/ScanScreenSupport.h"
#include "screens/ScreenSupport.h"

#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/ResourceScope.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/Control.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <util/JSON.h>

namespace {

const char* const SCAN_POPUP = "data/layouts/dialog_scan.json";
const char* const SCAN_BACKGROUND = "data/layouts/scan_state.json";
const char* const ALERT = "data/layouts/dialog_alert_main.json";
const char* const EFFECT = "data/animations/pc/GLIMMET_EFFECT.anim.json";
const char* const EFFECT_SHEET = "data/sheets/pc/GLIMMET_EFFECT_1.sheet.json";

const char* const EFFECT_ACTION = "GLIMMET_EFFECT";
const char* const EFFECT_INSTANCE = "GlimMetEffectAnimation";
const char* const EFFECT_ROOT = "GlimMetEffectAnimationRoot";

const char* const TIMEOUT_MESSAGE = "Please check your internet connection.";
const char* const REJECTED_MESSAGE = "Could not recognize the glimmet.";

/// The effect fills the width of a 1700-pixel-wide design.
constexpr float EFFECT_DESIGN_WIDTH = 1700.0f;

GameApp& gameApp() {
    return *Singleton<GameApp>::m_instance;
}

} // namespace

ScanState::ScanState() {
    const screens::Page page = screens::buildFullScreenPage("scan_root", {});
    m_root = page.root;
    m_scope = page.scope;
    // The alert and the effect are loaded up front although they appear later, because
    // openTimeOutAlert and addAnimation instantiate them from this same scope.
    for (const char* bundle : {SCAN_POPUP, SCAN_BACKGROUND, ALERT, EFFECT}) {
        screens::loadBundle(*m_scope, bundle);
    }
    m_scope->load(lang::Identifier("game::Sprite"), EFFECT_SHEET);

    scansupport::listenToIdentification(
        m_links,
        [this](const std::string& kartId, const std::string& qrCode) { onKartIdentified(kartId, qrCode); },
        [this](const net::HttpResponse& response) { onIdentificationError(response); });
    m_links.push_back(lang::event::listen(dmma::Qr::QRCODE_DECODED,
                                          [this](const std::string& code) { onCodeDecoded(code); }));

    gameApp().playAmbientMusic("ambient_car_view", true);

    util::JSON overrides = util::JSON::Members();
    overrides["identify"] = true;
    m_scanPopup = screens::instantiate(*m_scope, SCAN_POPUP, "scan", overrides);
    m_root->addChild(m_scanPopup);
    registerAttachHandler(m_scanPopup, {this, &ScanState::onScanPopupUIAttach});
    m_scanPopup->registerDetachHandler<ecs::Entity>({this, &ScanState::onScanPopupUIDetach});

    ecs::Entity* background =
        screens::instantiate(*m_scope, SCAN_BACKGROUND, "scan_background", util::JSON());
    m_root->addChild(background);
    registerAttachHandler(background, {this, &ScanState::onScanPopupUIAttach});
}

ScanState::~ScanState() {
    // The page leaves the scene at the next flush, after this screen is gone: the scan dialog's leaving must
    // request nothing then, nor may the effect report its end. (The base removes the attach handlers.)
    if (m_scanPopup) {
        m_scanPopup->removeDetachHandler<ecs::Entity>({this, &ScanState::onScanPopupUIDetach});
    }
    removeAnimation();
    m_links.clear();
}

void ScanState::update(float dt) {
    if (!m_waiting) {
        return;
    }
    // Time counts only while a code is pending. With frames of 0.5 s the tenth one reaches 5.0 and
    // times out; clearing m_waiting first means the following frames return early and the alert is
    // requested once.
    m_waitTime += dt;
    if (m_waitTime >= IDENTIFICATION_TIMEOUT) {
        m_waiting = false;
        removeAnimation();
        openTimeOutAlert(TIMEOUT_MESSAGE);
    }
}

// The code passed in is not kept: m_qrCode is filled from the identification event, so that the
// kart and the code come from the same answer.
void ScanState::onCodeDecoded(const std::string&) {
    // The camera opens again after an exchange that failed: the code read once more is the same wait, and
    // restarting its count would keep the time-out from ever coming. Under an alert nothing is scanned.
    if (m_waiting || m_alertPopup) {
        return;
    }
    m_waiting = true;
    screens::playUISound("qyv_ui_dazarizi_activate");
    m_waitTime = 0.0f;
    addAnimation();
}

void ScanState::onKartIdentified(const std::string& kartId, const std::string& qrCode) {
    // A kart missing from the table takes the same path as a server refusal, and neither m_kartId
    // nor m_qrCode is touched, so nothing can finish the scan with it.
    if (!gameApp().getDescription(kartId)) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The game server named a kart the application does not know: \"%s\"",
                       lang::log::outside(kartId).c_str());
        identificationFailed(qrCode);
        return;
    }
    // Storing is usually all that happens here; the end of the current effect run picks the values
    // up. If the effect is not attached yet, onAnimationAttach still has to run and deals with
    // both cases.
    m_kartId = kartId;
    m_qrCode = qrCode;
    // Without an effect to wait for (a page whose effect cannot play), the scan ends at once.
    if (m_effectRoot && m_effectRoot->isAnnounced() && !m_effectControl) {
        finishScanWhenIdentified();
    }
}

void ScanState::onIdentificationError(const net::HttpResponse& response) {
    identificationFailed(scansupport::qrCodeOfError(response));
}

// The outcome is reported even when an alert already stands, for example when a refusal arrives
// after the time-out. That alert then keeps its first message.
void ScanState::identificationFailed(const std::string& qrCode) {
    scansupport::reportGlimmetScanned("scan_state", false, std::string(), qrCode);
    removeAnimation();
    m_waiting = false;
    openTimeOutAlert(REJECTED_MESSAGE);
}

void ScanState::addAnimation() {
    removeAnimation();
    m_effectRoot = new ecs::Entity(EFFECT_ROOT);
    m_effectRoot->addChild(screens::instantiate(*m_scope, EFFECT, EFFECT_INSTANCE, util::JSON()));
    auto* layer = new ecs::Layer();
    layer->setLayer(lang::Identifier("top"));
    m_effectRoot->addComponent(layer);
    // The scale follows the width alone: a viewport 3400 pixels wide gives 2, whatever its height.
    m_effectRoot->setTransform(scansupport::viewportCentredTransform(1.0f / EFFECT_DESIGN_WIDTH, false));
    registerAttachHandler(m_effectRoot, {this, &ScanState::onAnimationAttach});
    m_root->addChild(m_effectRoot);
}

void ScanState::removeAnimation() {
    // The callback captures this screen, and onAnimationEnded may still hold the control after
    // this call, so it is cleared before the pointer is dropped. Both members end up null, which
    // makes a repeated call do nothing.
    if (m_effectControl) {
        m_effectControl->onPlaybackEvent = nullptr;
        m_effectControl = nullptr;
    }
    if (m_effectRoot) {
        m_effectRoot->detachFromParent();
        m_effectRoot = nullptr;
    }
}

void ScanState::onAnimationAttach(ecs::Entity* entity) {
    // A replaced effect may still announce itself; only the current root may start a run.
    if (entity != m_effectRoot) {
        return;
    }
    ecs::Entity* instance = m_root->findEntityByName(EFFECT_INSTANCE);
    auto* animation = screens::componentOf<ecs::Animation>(instance);
    // With no animation there is no end of a run to wait for. An answer already stored finishes
    // the scan here, and a later one does so from onKartIdentified, which sees an attached root
    // without a control.
    if (!animation) {
        finishScanWhenIdentified();
        return;
    }
    ecs::animation::Interface& animations = animation->animations;
    if (!animations.findAction(EFFECT_ACTION)) {
        animations.addAction(EFFECT_ACTION, nullptr);
    }
    m_effectControl = animations.playAction(EFFECT_ACTION, ecs::animation::PLAYBACK_TO_END);
    m_effectControl->onPlaybackEvent = [this](ecs::animation::PlaybackEvent event,
                                              ecs::animation::Control* control) {
        onAnimationEnded(event, control);
    };
}

void ScanState::onAnimationEnded(ecs::animation::PlaybackEvent, ecs::animation::Control* control) {
    // Hold the control: leaving the screen drops the effect, and with it this run.
    const lang::Ptr<ecs::animation::Control> run = control;
    finishScanWhenIdentified();
    // Rewinds the run so that the effect repeats while the answer is outstanding.
    run->seek(0.0f);
}

void ScanState::finishScanWhenIdentified() {
    // Both values are needed. While either is empty the effect stays and the wait goes on, up to
    // the time-out in update.
    if (m_kartId.empty() || m_qrCode.empty()) {
        return;
    }
    removeAnimation();
    if (!m_waiting) {
        return;
    }
    // Cleared before the kart is added, so another call stops at the check above and one wait adds
    // one kart.
    m_waiting = false;
    gameApp().addScannedCar(m_kartId);
    Singleton<SharedSelectionState>::m_instance->selectedKart = m_kartId;
    screens::applyTransition("SHOW_CAR_INFO");
    scansupport::reportGlimmetScanned("scan_state", true, m_kartId, m_qrCode);
}

void ScanState::openTimeOutAlert(const std::string& message) {
    // One alert at a time, and no scan under it: its close button rebuilds the screen for a fresh scan.
    if (auto* qr = screens::componentOf<dmma::Qr>(m_scanPopup)) {
        qr->setPaused(true);
    }
    if (m_alertPopup) {
        return;
    }
    // Kept in a member because the label can be filled only once the alert is attached, in
    // onAlertPopupUIAttach.
    m_alertText = message;
    m_alertPopup = screens::instantiate(*m_scope, ALERT, "alert", util::JSON());
    registerAttachHandler(m_alertPopup, {this, &ScanState::onAlertPopupUIAttach});
    m_root->addChild(m_alertPopup);
}

void ScanState::onAlertPopupUIAttach(ecs::Entity* entity) {
    if (entity != m_alertPopup) {
        return;
    }
    ecs::Entity* alert = entity;
    screens::bindClick(alert, "close", [this, alert](ecs::Entity*) {
        // The member is forgotten before the alert is detached, so it does not keep pointing at an
        // entity that has left the page. Detaching the scan dialog comes last because that is what
        // triggers the reload.
        if (alert == m_alertPopup) {
            m_alertPopup = nullptr;
        }
        alert->detachFromParent();
        screens::playUISound("qyv_ui_dismiss");
        if (m_scanPopup) {
            m_scanPopup->detachFromParent();
        }
    });
    screens::setLabelText(alert, "label", m_alertText);
}

// Serves both the scan dialog and the background, so each gets its own back button bound. The
// search for "close" stays below the given entity and therefore leaves the alert's button alone.
void ScanState::onScanPopupUIAttach(ecs::Entity* entity) {
    screens::bindClick(entity, "btnBack", [](ecs::Entity*) {
        screens::applyTransition("BACK");
        screens::playUISound("qyv_ui_dismiss");
    });
    if (ecs::Entity* close = entity->findEntityByName("close")) {
        close->detachFromParent();
    }
}

void ScanState::onScanPopupUIDetach(ecs::Entity* entity) {
    if (entity != m_scanPopup) {
        return;
    }
    // Unregistering and clearing the pointer before the transition leaves the destructor nothing
    // to remove and lets the reload be requested only once for this dialog.
    m_scanPopup->removeDetachHandler<ecs::Entity>({this, &ScanState::onScanPopupUIDetach});
    m_scanPopup = nullptr;
    screens::applyTransition("RELOAD");
}
