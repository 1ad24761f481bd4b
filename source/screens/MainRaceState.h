#pragma once

#include "core/GameStateManager.h"
#include "core/RaceIncident.h"

#include <lang/Event.h>
#include <lang/FastDelegate.h>
#include <lang/WeakPtr.h>
#include <memory>
#include <net/HttpResponse.h>
#include <optional>
#include <string>
#include <util/JSON.h>
#include <utility>
#include <vector>

namespace ecs {
class Entity;
class Label;
} // namespace ecs

/// The race bar of the main screen: the time left until the race is over, the race's track, and a popup for
/// each race event of the race, which the user claims for bonus points.
///
/// A child state of MainState, made live by "RACE_AVAILABLE" while a race runs (GameApp::isRaceOn). It hangs
/// the race-bar frame "data/layouts/main_racebar.json" with "data/layouts/main_race.json" under the main
/// page's "rbalign" and leaves with "BACK" once the race is over.
///
/// A race event (GameApp::getRaceIncident) that is running and that the bar has not shown yet opens the
/// popup "data/layouts/dialog_incident.json" on the main screen's popup stack: "+<points> points", the title
/// and logo of its type, its kart's icon and, in "timeLeft", the time left. Once that is 0 the claim button
/// and the kart icon go, "qyv_ui_disappear" plays once and the popup says "Time ran out for the race event".
/// A popup closed with "cancel" does not open again. While the popup of an event that can still be claimed
/// is open, a new event waits for it; the bar's popups of an event that is over (timed out, or claimed: the
/// success popup) close as soon as a new event comes, so that they never hide it.
///
/// Claims (POST "/handleincident", see BarRequest): the popup's "action" button, or, for events claimed by
/// scanning, a QR code decoded while the popup is open (dmma::Qr::QRCODE_DECODED; the scan popup on top is
/// closed then). One claim at a time: a tap or a code while a claim is under way sends nothing. The reply:
/// 200 closes every popup of the main screen and opens "data/layouts/dialog_incident_success.json"; 409
/// posts GameApp::FORCE_UPDATE; any other status, and a 200 whose body is not JSON, opens
/// "data/layouts/dialog_alert_main.json" with "Oops! Could not claim the event bonus!" over the race-event
/// popup. The analytics events "incident" and "glimmet_scanned" report the outcome. A claim that brings no
/// reply shows nothing; the user may claim again.
///
/// The popups the bar opened close with it, so that no callback of theirs reaches a bar that has gone, and
/// nothing of the bar is reachable from a worker thread. Main thread only.
class MainRaceState : public GameStateManager::State<MainRaceState> {
public:
    /// Posted when a claim brought no reply (no connection, a time-out); its reply, whatever the status,
    /// comes with INCIDENT_RESPONSE.
    static const lang::event::Event<void()> INCIDENT_FAILED;

    /// Builds the bar under the live main screen's "rbalign" and listens to the claims' outcome and to the
    /// decoded QR codes.
    MainRaceState();
    /// Closes the popups the bar opened; the state base then detaches the bar.
    ~MainRaceState() override;

    /// Applies "BACK" once the race is over; shows the countdown, the race event and its time left; runs
    /// the main screen's chain; asks the game server for a fresh state.
    void update(float dt) override;

    /// The attach handler of the bar's root.
    void onUIAttach(ecs::Entity* entity);
    /// The attach handlers of the race-event popup, the error popup and the success popup.
    void onIncidentPopupAttach(ecs::Entity* popup);
    void onIncidentErrorPopupAttach(ecs::Entity* popup);
    void onIncidentSuccessPopupAttach(ecs::Entity* popup);

    /// Whether a claim is under way.
    bool claimPending() const { return m_claimPending; }

private:
    using PopupHandler = lang::FastDelegate<void(ecs::Entity*)>;

    /// Opens `bundle` on the main screen's popup stack with `onAttach`, and remembers it as the bar's.
    ecs::Entity* openPopup(const std::string& bundle, const PopupHandler& onAttach);
    /// Whether `popup` itself, not an entity inside it, is on the main screen's popup stack.
    static bool isInPopupStack(const ecs::Entity* popup);
    /// The common part of the two result popups' attach handlers: for `popup` itself, puts it on its layer,
    /// remembers it and makes `button` close it with `sound`. @return whether it was `popup` itself.
    bool openResultPopup(ecs::Entity* popup, const std::string& button, const char* sound);
    /// Whether the race-event popup is open for an event whose time has not run out.
    bool showsClaimableEvent(std::int32_t now) const;
    /// Closes the bar's race-event and result popups.
    void closeEventPopups();
    /// Shows the race event's time left in its popup; at 0, the time-out.
    void showTimeLeft(const RaceIncident& incident, std::int32_t now);
    /// Sends a claim of `incident`, by scanning when `qrCode` is set, unless one is under way.
    void claim(const RaceIncident& incident, const std::optional<std::string>& qrCode);
    void onCodeDecoded(const std::string& code);
    void onIncidentResponse(const net::HttpResponse& response);
    /// A reply other than 200 or 409, or a 200 that cannot be read: reports it and opens the error popup.
    void onClaimRefused(const util::JSON& reply, bool read);

    std::vector<std::pair<lang::WeakPtr<ecs::Entity>, PopupHandler>> m_openedPopups;
    lang::WeakPtr<ecs::Label> m_countdown;
    std::shared_ptr<RaceIncident> m_incident;
    lang::WeakPtr<ecs::Entity> m_incidentPopup;
    lang::WeakPtr<ecs::Entity> m_resultPopup;
    std::string m_successPoints;
    std::string m_successType;
    bool m_claimPending = false;
};
