#pragma once

#include "core/GameStateManager.h"

#include <ecs/animation/Playback.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <net/HttpResponse.h>
#include <string>
#include <vector>

namespace ecs {
class Entity;
class ResourceScope;
} // namespace ecs

namespace ecs::animation {
class Control;
}

/// The scan screen: the user holds the camera to the code printed on a toy kart, the game server names the
/// kart, and the kart joins the collection.
///
/// The page ("scan_root" under the scene root) holds the background "scan_background" with its back button
/// and the scan dialog "scan", whose dmma::Qr asks for identification. Each decoded code plays the effect
/// "GLIMMET_EFFECT" on the layer "top" while the game server identifies the code; the effect replays until
/// the answer is in, and at the end of the run that saw it the kart is saved as scanned, becomes the selected
/// kart and the kart information screen opens ("SHOW_CAR_INFO"). Only a kart of the application's kart table
/// counts: any other answer is an identification error.
///
/// A rejected code opens the alert "Could not recognize the glimmet."; 5 s of frames without an answer open
/// "Please check your internet connection." and drop the pending scan. A code read again while the screen
/// waits (the camera opens again after an exchange that failed) keeps the wait and its count going. One
/// alert stands at a time, and while it does the scan dialog's dmma::Qr is paused: nothing is decoded or
/// sent. Closing the alert removes the scan dialog, which rebuilds the screen ("RELOAD") with a new scanner.
/// "btnBack", which the page keeps above the alerts, leaves ("BACK") at any time.
///
/// Every outcome is reported as the analytics event "glimmet_scanned" with "placement" "scan_state",
/// "success" "true" or "false", the "qr_code" and, on success, the "glimmet_type". The code goes to the
/// analytics session only, never into a log line.
///
/// The entities the screen binds ("btnBack", "close", "label", "GlimMetEffectAnimation") are optional: a
/// layout without one leaves that part out. Main thread only.
class ScanState : public GameStateManager::State<ScanState> {
public:
    /// The seconds a decoded code may wait for its identification.
    static constexpr float IDENTIFICATION_TIMEOUT = 5.0f;

    /// Builds the page, listens to the scan events and plays "ambient_car_view".
    ScanState();
    /// Stops the scan dialog's detach handler and the effect; the base then removes the attach handlers and
    /// takes the page out of the scene.
    ~ScanState() override;

    /// Counts the wait for an identification and opens the time-out alert at IDENTIFICATION_TIMEOUT.
    void update(float dt) override;

    /// Replaces the effect shown, if any, with a new one that starts once attached.
    void addAnimation();
    /// Opens an alert showing `message` over the page and pauses the scan, unless an alert already stands.
    void openTimeOutAlert(const std::string& message);

    /// @name Attach and detach handlers
    /// @{
    /// Binds "btnBack" below `entity` to "BACK" and removes the "close" below it.
    void onScanPopupUIAttach(ecs::Entity* entity);
    /// The scan dialog leaving the page rebuilds the screen.
    void onScanPopupUIDetach(ecs::Entity* entity);
    /// Starts the effect once its root is attached.
    void onAnimationAttach(ecs::Entity* entity);
    /// Binds the alert's "close" and shows the alert's text in its "label".
    void onAlertPopupUIAttach(ecs::Entity* entity);
    /// @}

    /// The end of one run of the effect: leaves for the kart information screen when the kart is known,
    /// else plays the effect again.
    void onAnimationEnded(ecs::animation::PlaybackEvent event, ecs::animation::Control* control);

    /// @name What the screen stands at, for tests
    /// @{
    bool isWaiting() const { return m_waiting; }
    float waitTime() const { return m_waitTime; }
    ecs::Entity* effectRoot() const { return m_effectRoot; }
    ecs::Entity* scanPopup() const { return m_scanPopup; }
    ecs::Entity* alertPopup() const { return m_alertPopup; }
    const std::string& kartId() const { return m_kartId; }
    const std::string& qrCode() const { return m_qrCode; }
    /// @}

private:
    void onCodeDecoded(const std::string& code);
    void onKartIdentified(const std::string& kartId, const std::string& qrCode);
    void onIdentificationError(const net::HttpResponse& response);
    /// The failure path of an identification: reported, the effect removed and the alert opened.
    void identificationFailed(const std::string& qrCode);
    /// When a known kart was identified for the pending code: saves and selects it and leaves.
    void finishScanWhenIdentified();
    /// Takes the effect off the page and forgets it.
    void removeAnimation();

    ecs::ResourceScope* m_scope = nullptr;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
    ecs::Entity* m_scanPopup = nullptr;
    ecs::Entity* m_effectRoot = nullptr;
    /// The run of the effect under way; its callback is cleared when the effect goes.
    lang::Ptr<ecs::animation::Control> m_effectControl;
    float m_waitTime = 0.0f;
    bool m_waiting = false;
    ecs::Entity* m_alertPopup = nullptr;
    std::string m_alertText;
    std::string m_kartId;
    std::string m_qrCode;
};
