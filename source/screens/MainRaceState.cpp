/*
 * Runs the race bar: a countdown, and popups for the events that come up during a race. The update
 * polls GameApp for the running event and opens its popup; a button press or a decoded code leads
 * to a claim, whose reply comes back as an event and opens a success or an error popup. m_incident
 * holds the event shown last, weak pointers tell which popups are still open, and m_claimPending
 * lets out one claim at a time. The popups sit in the main screen's stack, so the bar records
 * those it opened and closes them when it is destroyed.
 */
#include "screens/MainRaceState.h"

#include "Components/Qr.h"
#include "core/GameApp.h"
#include "core/StateDocumentCheck.h"
#include "core/Util.h"
#include "screens/BarRequest.h"
#include "screens/MainState.h"
#include "screens/ScreenSupport.h"
#include "screens/TrackIcon.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/System.h>
#include <map>
#include <math/Transform.h>

// Handed to sendScreenRequest with each claim; the bar's own listener answers it by clearing
// m_claimPending.
const lang::event::Event<void()> MainRaceState::INCIDENT_FAILED;

namespace {

const char* const RACE_LAYOUT = "data/layouts/main_race.json";
const char* const INCIDENT_POPUP = "data/layouts/dialog_incident.json";
const char* const INCIDENT_ERROR_POPUP = "data/layouts/dialog_alert_main.json";
const char* const INCIDENT_SUCCESS_POPUP = "data/layouts/dialog_incident_success.json";

constexpr int CLAIM_STATUS_OK = 200;
// A reply with this status posts GameApp::FORCE_UPDATE and opens no error popup.
constexpr int CLAIM_STATUS_UPGRADE_REQUIRED = 409;

// A layout that lacks the entity, or a sprite on it, is left as it is.
void setRacePopupSprite(ecs::Entity* root, const std::string& name, const std::string& sprite) {
    if (auto* found = screens::findComponent<ecs::Sprite>(root, name)) {
        found->setSpriteName(sprite);
    }
}

/// Closes `popup`, one of the main screen's.
void closeRacePopup(ecs::Entity* popup) {
    if (MainState* main = Singleton<MainState>::m_instance) {
        main->closePopup(popup);
    }
}

/// Detaches the entity `name` under `root`, if there is one. @return whether there was.
bool detachRacePopupEntity(ecs::Entity* root, const std::string& name) {
    // The result lets a caller act once: after the detach, a second call finds no such entity
    // under `root` and returns false.
    ecs::Entity* entity = root->findEntityByName(name);
    if (!entity) {
        return false;
    }
    entity->detachFromParent();
    return true;
}

std::string claimPointsText(std::int32_t points) {
    // 50 points give "+50 points".
    return lang::Format("+{0} points", points).format();
}

/// The race-event type's record, or null with a WARNING.
const IncidentDescription* raceEventType(const std::string& type) {
    // Callers skip the title and icon on null, so an event of an unlisted type still gets its
    // popup, with what the layout shows by default.
    const IncidentDescription* description = Singleton<GameApp>::m_instance->getIncidentDescription(type);
    if (!description) {
        lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No race-event type \"%s\" in the table", lang::log::outside(type).c_str());
    }
    return description;
}

} // namespace

// The starting type gives the success popup an icon to look up even when no event was at hand to
// name one.
MainRaceState::MainRaceState() : m_successType(GameApp::INCIDENT_BIG_AIR) {
    m_root = Singleton<MainState>::m_instance->buildBar(RACE_LAYOUT);
    m_root->registerAttachHandler<ecs::Entity>({this, &MainRaceState::onUIAttach});
    m_handles.push_back(lang::event::listen(
        INCIDENT_RESPONSE, [this](const net::HttpResponse& response) { onIncidentResponse(response); }));
    // A request that fails without a response has to reset the flag too, or claim() would turn
    // down every later attempt.
    m_handles.push_back(lang::event::listen(INCIDENT_FAILED, [this] { m_claimPending = false; }));
    m_handles.push_back(lang::event::listen(dmma::Qr::QRCODE_DECODED,
                                            [this](const std::string& code) { onCodeDecoded(code); }));
}

MainRaceState::~MainRaceState() {
    // This handler was registered on the entity itself and not through the state's
    // registerAttachHandler, so the destructor takes it off itself.
    m_root->removeAttachHandler<ecs::Entity>({this, &MainRaceState::onUIAttach});
    // The popups' handlers and buttons reach this bar: they go with it.
    for (const auto& [opened, handler] : m_openedPopups) {
        // Popups that have closed since no longer lock and are skipped.
        if (const lang::Ptr<ecs::Entity> popup = opened.lock()) {
            popup->removeAttachHandler<ecs::Entity>(handler);
            closeRacePopup(popup.get());
        }
    }
}

void MainRaceState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    // Until this has found the label, update returns early, before it looks at events.
    m_countdown = screens::findComponent<ecs::Label>(m_root, "countdown");
    showCurrentTrack(m_root);
}

void MainRaceState::update(float dt) {
    GameApp* app = Singleton<GameApp>::m_instance;
    if (!app->isRaceOn()) {
        screens::applyTransition("BACK");
    }
    const lang::Ptr<ecs::Label> countdown = m_countdown.lock();
    if (!countdown) {
        return;
    }
    app->refreshState();
    countdown->setText(formatTimeStringForChronometer(app->getSecondsUntilRaceOver()));

    const std::int32_t now = monotonicSeconds();
    const std::shared_ptr<RaceIncident> running = app->getRaceIncident();
    if (running) {
        // Ids are compared, not pointers, so a new record of the same event refreshes the time
        // left and does not open a second popup.
        if (m_incident && m_incident->incidentId == running->incidentId) {
            showTimeLeft(*running, now);
        } else if (now < running->endTime && !showsClaimableEvent(now)) {
            closeEventPopups();
            // Must be set before the popup opens, because onIncidentPopupAttach fills the popup
            // from this field and does nothing while it is null.
            m_incident = running;
            openPopup(INCIDENT_POPUP, {this, &MainRaceState::onIncidentPopupAttach});
        }
    }
    MainState::runChain(dt);
}

bool MainRaceState::showsClaimableEvent(std::int32_t now) const {
    // With an end time of 100 and the popup open, another event has to wait at second 99 and may
    // take over at second 100. Once the popup is closed, another event may show at once.
    return m_incident && m_incidentPopup.lock() && now < m_incident->endTime;
}

void MainRaceState::closeEventPopups() {
    for (const lang::WeakPtr<ecs::Entity>* opened : {&m_resultPopup, &m_incidentPopup}) {
        if (const lang::Ptr<ecs::Entity> popup = opened->lock()) {
            closeRacePopup(popup.get());
        }
    }
}

void MainRaceState::showTimeLeft(const RaceIncident& incident, std::int32_t now) {
    // After "cancel" there is no popup to refresh, and as the event's id still matches m_incident,
    // update does not open it again.
    const lang::Ptr<ecs::Entity> popup = m_incidentPopup.lock();
    if (!popup) {
        return;
    }
    // For an end time of 100 this gives 5 at second 95 and 0 at second 103, so the label never
    // shows a negative time.
    const std::int32_t left = std::max<std::int32_t>(0, incident.endTime - now);
    screens::setLabelText(popup.get(), "timeLeft", formatTimeStringForChronometer(left));
    // While a result popup is open, the event popup beneath it is not turned into its expired
    // form.
    if (left > 0 || m_resultPopup.lock()) {
        return;
    }
    detachRacePopupEntity(popup.get(), "action");
    // The icon is found only the first time, so the sound plays at most once per popup although
    // this code is reached again on later updates.
    if (detachRacePopupEntity(popup.get(), "kartIcon") &&
        !Singleton<GameApp>::m_instance->isSoundPlaying("qyv_ui_disappear")) {
        screens::playUISound("qyv_ui_disappear");
    }
    screens::setLabelText(popup.get(), "subheading", "Time ran out for the race event");
}

ecs::Entity* MainRaceState::openPopup(const std::string& bundle, const PopupHandler& onAttach) {
    ecs::Entity* popup = Singleton<MainState>::m_instance->addPopup(bundle, onAttach, util::JSON());
    // Forget the popups that have closed meanwhile.
    m_openedPopups.erase(std::remove_if(m_openedPopups.begin(), m_openedPopups.end(),
                                        [](const auto& opened) { return !opened.first.lock(); }),
                         m_openedPopups.end());
    // The handler is stored beside the popup because the destructor needs the same value to remove
    // it.
    m_openedPopups.emplace_back(popup, onAttach);
    return popup;
}

bool MainRaceState::isInPopupStack(const ecs::Entity* popup) {
    // The attach handlers use this to ignore entities that are not popups of the main screen;
    // without a main screen the answer is false.
    const MainState* main = Singleton<MainState>::m_instance;
    return main && std::find(main->m_popups.begin(), main->m_popups.end(), popup) != main->m_popups.end();
}

void MainRaceState::onIncidentPopupAttach(ecs::Entity* popup) {
    if (!isInPopupStack(popup) || !m_incident) {
        return;
    }
    GameApp* app = Singleton<GameApp>::m_instance;
    // From here on showTimeLeft and showsClaimableEvent treat the event popup as open, until it
    // closes and the weak pointer no longer locks.
    m_incidentPopup = popup;
    Singleton<MainState>::m_instance->initPopupLayer(popup);
    screens::setLabelText(popup, "points", claimPointsText(m_incident->points));
    if (const IncidentDescription* type = raceEventType(m_incident->incidentType)) {
        screens::setLabelText(popup, "heading", type->title);
        setRacePopupSprite(popup, "incidentIcon", type->logoSprite);
    }
    screens::bindClick(popup, "cancel", [popup](ecs::Entity*) {
        closeRacePopup(popup);
        screens::playUISound("qyv_ui_dismiss");
    });
    if (const KartDescription* kart = app->getDescription(m_incident->kart)) {
        setRacePopupSprite(popup, "kartIcon", kart->iconSprite);
    }
    ecs::Entity* action = popup->findEntityByName("action");
    // An event with scanResolution is claimed through the scanner: its button just opens the scan
    // popup, and onCodeDecoded sends the claim with the code. Other events are claimed by the
    // button itself, without a code.
    if (m_incident->scanResolution) {
        screens::setLabelText(popup, "subheading", "Scan this kart now to get race event bonus!");
        setRacePopupSprite(popup, "action", "EVENT_BUTTON_GLIMMET");
        screens::bindClick(popup, "action", [](ecs::Entity*) {
            MainState::doScanPopup(false);
            screens::playUISound("qyv_ui_dazarizi_enter");
        });
        if (action) {
            math::Transform scaled;
            scaled.setScale(math::float2(0.8f, 0.8f));
            action->setTransform(scaled);
        }
    } else {
        screens::setLabelText(popup, "subheading", "Get race event bonus!");
        setRacePopupSprite(popup, "action", "EVENT_BUTTON_OK");
        // The handler's own shared pointer keeps the event this popup shows, so the button still
        // claims that one after m_incident has moved on.
        const std::shared_ptr<RaceIncident> kept = m_incident;
        screens::bindClick(popup, "action", [this, kept](ecs::Entity*) {
            claim(*kept, std::nullopt);
            screens::playUISound("qyv_ui_forward");
        });
    }
    screens::playUISound("qyv_ui_enter");
}

// The click handler keeps `sound` as a bare pointer, so the text must outlive the popup; both
// callers pass string literals.
bool MainRaceState::openResultPopup(ecs::Entity* popup, const std::string& button, const char* sound) {
    if (!isInPopupStack(popup)) {
        return false;
    }
    Singleton<MainState>::m_instance->initPopupLayer(popup);
    m_resultPopup = popup;
    screens::bindClick(popup, button, [popup, sound](ecs::Entity*) {
        closeRacePopup(popup);
        screens::playUISound(sound);
    });
    return true;
}

void MainRaceState::onIncidentErrorPopupAttach(ecs::Entity* popup) {
    if (openResultPopup(popup, "close", "qyv_ui_dismiss")) {
        screens::setLabelText(popup, "label", "Oops! Could not claim the event bonus!");
    }
}

void MainRaceState::onIncidentSuccessPopupAttach(ecs::Entity* popup) {
    if (!openResultPopup(popup, "action", "qyv_ui_forward")) {
        return;
    }
    if (const IncidentDescription* type = raceEventType(m_successType)) {
        setRacePopupSprite(popup, "incidentIcon", type->logoSprite);
    }
    screens::setLabelText(popup, "pointsLabel", m_successPoints);
}

void MainRaceState::claim(const RaceIncident& incident, const std::optional<std::string>& qrCode) {
    // Repeated presses and scans are dropped here until a response or a failure clears the flag.
    if (m_claimPending) {
        return;
    }
    m_claimPending = true;
    GameApp* app = Singleton<GameApp>::m_instance;
    app->sendScreenRequest(BarRequest::claim(app->deviceId(), incident.incidentId, qrCode), INCIDENT_RESPONSE,
                           INCIDENT_FAILED);
}

void MainRaceState::onCodeDecoded(const std::string& code) {
    // Codes count only while the event popup is open; otherwise just the sound plays.
    if (const lang::Ptr<ecs::Entity> popup = m_incidentPopup.lock()) {
        MainState* main = Singleton<MainState>::m_instance;
        // Closes the popup lying on top of the event popup, such as the scan dialog, and leaves
        // the event popup itself open.
        if (!main->m_popups.empty() && main->m_popups.back() != popup.get()) {
            closeRacePopup(main->m_popups.back());
        }
        if (const std::shared_ptr<RaceIncident> running = Singleton<GameApp>::m_instance->getRaceIncident()) {
            claim(*running, code);
        }
    }
    screens::playUISound("qyv_ui_dazarizi_activate");
}

void MainRaceState::onIncidentResponse(const net::HttpResponse& response) {
    // Cleared ahead of the early returns below, so that every kind of response allows a new claim.
    m_claimPending = false;
    if (response.status == CLAIM_STATUS_UPGRADE_REQUIRED) {
        lang::event::post(GameApp::FORCE_UPDATE);
        return;
    }
    util::JSON reply;
    if (response.status != CLAIM_STATUS_OK) {
        // An error's body may tell which kart a scan named; one that is not JSON tells nothing.
        const bool read = BarRequest::readBody(response, reply, claimReplySchema());
        onClaimRefused(read ? reply : util::JSON(), read);
        return;
    }
    // A 200 whose body cannot be read is handled as a refusal, with an empty document.
    if (!BarRequest::readBody(response, reply, claimReplySchema())) {
        onClaimRefused(util::JSON(), false);
        return;
    }
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "INCIDENT RESPONSE %s",
                   documentForLog(reply).c_str());
    GameApp* app = Singleton<GameApp>::m_instance;
    // The claimed event may have ended meanwhile: then the one the bar showed tells what was won.
    std::shared_ptr<RaceIncident> claimed = app->getRaceIncident();
    if (!claimed) {
        claimed = m_incident;
    }
    if (claimed) {
        // Points and type are copied into members because the success popup's attach handler reads
        // them, and they are taken before the event is removed from GameApp below.
        m_successPoints = claimPointsText(claimed->points);
        m_successType = claimed->incidentType;
    }
    screens::playUISound("qyv_ui_enter");
    if (reply.hasString("incidentId")) {
        app->removeRaceIncident(reply.getString("incidentId"));
    }
    MainState* main = Singleton<MainState>::m_instance;
    // The loop relies on each close taking its popup off m_popups, or it would not end. It runs
    // before the success popup opens, which would otherwise be closed with the rest.
    while (!main->m_popups.empty()) {
        closeRacePopup(main->m_popups.back());
    }
    openPopup(INCIDENT_SUCCESS_POPUP, {this, &MainRaceState::onIncidentSuccessPopupAttach});

    // A "qrCode" in the reply marks a claim made by scan ("glimmet"); without one it is reported
    // as "clickable".
    const bool scanned = reply.hasString("qrCode");
    lang::analytics::log("incident", {{"type", scanned ? "glimmet" : "clickable"}, {"success", "true"}});
    if (scanned && reply.hasString("glimmetType")) {
        lang::analytics::log("glimmet_scanned", {{"success", "true"},
                                                 {"placement", "incident"},
                                                 {"glimmet_type", reply.getString("glimmetType")},
                                                 {"qr_code", reply.getString("qrCode")}});
    }
}

void MainRaceState::onClaimRefused(const util::JSON& reply, bool read) {
    // `read` tells a server's refusal with a readable body from a reply that could not be read;
    // the latter comes with an empty document and so is reported as "clickable".
    if (read) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "FAILED INCIDENT RESPONSE");
    }
    const bool scanned = reply.hasString("qrCode");
    lang::analytics::log("incident", {{"type", scanned ? "glimmet" : "clickable"}, {"success", "false"}});
    if (scanned) {
        // Kept in a map because "glimmet_type" is added only when the reply names it.
        std::map<std::string, std::string> parameters = {
            {"success", "false"}, {"placement", "incident"}, {"qr_code", reply.getString("qrCode")}};
        if (reply.hasString("glimmetType")) {
            parameters["glimmet_type"] = reply.getString("glimmetType");
        }
        lang::analytics::log("glimmet_scanned", parameters);
    }
    // Opened over the event popup, which stays in place, so the player can close the error and
    // claim again while time is left.
    openPopup(INCIDENT_ERROR_POPUP, {this, &MainRaceState::onIncidentErrorPopupAttach});
}
