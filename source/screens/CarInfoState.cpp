/*
 * Shows the selected kart with its entry animation and sound buttons, and reacts when a kart is
 * identified by a scan. The constructor builds the page and the animation, and registers attach
 * handlers that bind the buttons and start the entry. The shared selection decides which kart is
 * shown, and it is looked up again at each step. An identification either replays the entry for
 * the same kart or changes the selection and reloads the screen; both success and failure are
 * reported through scansupport.
 */
#include "screens/CarInfoState.h"

#include "core/GameApp.h"
#include "core/KartDescription.h"
#include "core/SharedSelectionState.h"
#include "core/Singleton.h"
#include "screens/ScanScreenSupport.h"
#include "screens/ScreenSupport.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/animation/Animation.h>
#include <ecs/input/Clickable.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <math/RandomUtil.h>
#include <util/JSON.h>

namespace {

const char* const SCAN_DIALOG = "data/layouts/dialog_scan.json";
const char* const PAGE = "data/layouts/kart_info_page.json";
const char* const GARAGE_SHEETS[] = {"data/sheets/pc/GARAGE_SCREEN_1.sheet.json",
                                     "data/sheets/pc/GARAGE_SCREEN_2.sheet.json"};

// The button names are looked up inside the kart's animation, not on the page; a name the
// animation lacks simply gets no click action.
const char* const SCAN_BUTTON = "UNSCANNED_0.GARAGE_UI_DAZARIZI_BUTTON_L2";
const char* const ROLLING_BUTTON = "AUDIOBUTTON1_3.GARAGE_AUDIO_ICONS_L0";
const char* const VOICE_BUTTON = "AUDIOBUTTON2_2.GARAGE_AUDIO_ICONS_L0";
const char* const DRIFT_BUTTON = "AUDIOBUTTON3_1.GARAGE_AUDIO_ICONS_L0";
const char* const ABILITY_BUTTON = "AUDIOBUTTON4_0.GARAGE_AUDIO_ICONS_L0";

/// The kart's presentation fills the height of a 1152-pixel-high design.
constexpr float KART_DESIGN_HEIGHT = 1152.0f;

// The GameApp instance must exist before this screen is built and for as long as it is used: the
// pointer is dereferenced unchecked.
GameApp& app() {
    return *Singleton<GameApp>::m_instance;
}

// Returns a reference into the shared state, so assigning to the result changes the selection for
// every reader of it.
std::string& selectedKartId() {
    return Singleton<SharedSelectionState>::m_instance->selectedKart;
}

} // namespace

CarInfoState::CarInfoState() {
    const screens::Page root = screens::buildFullScreenPage("carinfo_root", {});
    m_root = root.root;
    m_scope = root.scope;
    screens::loadBundle(*m_scope, SCAN_DIALOG);

    // Both callbacks capture this screen, so their links are kept in m_links and cleared in the
    // destructor.
    scansupport::listenToIdentification(
        m_links,
        [this](const std::string& kartId, const std::string& qrCode) { onKartIdentified(kartId, qrCode); },
        [this](const net::HttpResponse& response) { onIdentificationError(response); });

    app().playAmbientMusic("ambient_car_view", true);

    const KartDescription* kart = selectedKart();

    screens::loadBundle(*m_scope, PAGE);
    m_page = screens::instantiate(*m_scope, PAGE, screens::DEFAULT_PAGE_INSTANCE);
    m_root->addChild(m_page);
    registerAttachHandler(m_page, {this, &CarInfoState::onMainLayoutAttach});

    // The page and its attach handler are already in place here, so an unknown kart still leaves a
    // screen with a working back button.
    if (!kart) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No kart \"%s\" to show", selectedKartId().c_str());
        return;
    }
    screens::loadBundle(*m_scope, kart->animationFile);
    m_scope->load(lang::Identifier("game::Sprite"), kart->sheetFile);
    for (const char* sheet : GARAGE_SHEETS) {
        m_scope->load(lang::Identifier("game::Sprite"), sheet);
    }
    m_kartAnimation = screens::instantiate(*m_scope, kart->animationFile, "KartAnimation");
    // Registered before the animation joins the tree at the end of the constructor, so that its
    // attachment there cannot be missed.
    registerAttachHandler(m_kartAnimation.get(), {this, &CarInfoState::onAnimationAttach});
    m_kartAnimation->setTransform(scansupport::viewportCentredTransform(1.0f / KART_DESIGN_HEIGHT, true));
    // The search starts at the root and can find the page's entities because the page was added to
    // it above.
    ecs::Entity* holder = m_root->findEntityByName("animation");
    if (!holder) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "%s has no entity \"animation\"; the kart goes on the page itself", PAGE);
        holder = m_page;
    }
    holder->addChild(m_kartAnimation.get());
}

// The body runs before any member is destroyed, so the animation is let go while m_scope, from
// which it was instantiated, is still a live member.
CarInfoState::~CarInfoState() {
    m_kartAnimation = nullptr;
    m_links.clear();
}

// Looks the id up afresh on each call, so the result follows a changed selection; callers must
// handle null for an unknown id.
const KartDescription* CarInfoState::selectedKart() const {
    return app().getDescription(selectedKartId());
}

void CarInfoState::onMainLayoutAttach(ecs::Entity*) {
    screens::bindClick(m_root, "btnBack", [](ecs::Entity*) {
        screens::applyTransition("BACK");
        screens::playUISound("qyv_ui_back");
    });
}

// Gives null when there is no animation or no entity of that name. A Clickable is added only where
// none exists, so attaching again reuses the first one.
ecs::Entity* CarInfoState::attachClickableToEntity(const std::string& name) {
    ecs::Entity* entity = m_kartAnimation ? m_kartAnimation->findEntityByName(name) : nullptr;
    if (entity && !entity->findComponent(ecs::Clickable::TYPE)) {
        entity->addComponent(new ecs::Clickable());
    }
    return entity;
}

void CarInfoState::onAnimationAttach(ecs::Entity*) {
    const KartDescription* kart = selectedKart();
    if (!kart) {
        return;
    }
    // Assigning onClick replaces an earlier action, so a repeated attach does not make one click
    // act twice. The sound actions keep the `kart` pointer, so the description must outlive these
    // buttons.
    const auto bind = [this](const char* name, std::function<void()> action) {
        if (ecs::Entity* entity = attachClickableToEntity(name)) {
            screens::componentOf<ecs::Clickable>(entity)->onClick = [action](ecs::Entity*) { action(); };
        }
    };
    bind(SCAN_BUTTON, [] { screens::applyTransition("SCAN"); });
    bind(DRIFT_BUTTON, [kart] { screens::playUISound(kart->driftClipName); });
    bind(ROLLING_BUTTON, [kart] { screens::playUISound(kart->rollingClipName); });
    bind(VOICE_BUTTON, [this, kart] {
        const std::vector<std::string>& voices = kart->voiceClipNames;
        // An empty list must stop here: size() - 1 below would wrap around and the index would lie
        // outside the list.
        if (voices.empty()) {
            return;
        }
        const auto drawn = static_cast<std::size_t>(math::RandomUtil::getRandom(0.0, double(voices.size())));
        // The draw is cut to a whole index: with three voices 2.7 gives 2. Should the draw return
        // the upper bound 3.0 itself, the minimum brings 3 back to 2.
        m_voice = voices[std::min(drawn, voices.size() - 1)];
        screens::playUISound(m_voice);
    });
    bind(ABILITY_BUTTON, [kart] { screens::playUISound(kart->abilityClipName); });
    // Comes after the binding because it detaches the scan button of a kart already scanned, and a
    // later search of the animation would not find it.
    playAnimation();
}

void CarInfoState::playAnimation() {
    const KartDescription* kart = selectedKart();
    if (!m_kartAnimation || !kart) {
        return;
    }
    const bool scanned = app().getIsCarScanned(selectedKartId());
    // The action's name joins colour and scan state: a colourCode "RED" gives
    // "RED_UNSCANNED_ENTRY" before the scan and "RED_SCANNED_ENTRY" after it.
    const std::string action = kart->colourCode + (scanned ? "_SCANNED" : "_UNSCANNED") + "_ENTRY";
    auto* animation = screens::componentOf<ecs::Animation>(m_kartAnimation.get());
    if (!animation) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "%s has no ecs::Animation; the kart shows without its entry",
                       kart->animationFile.c_str());
    } else {
        // An action the animation does not know yet is added under its name first, so that
        // playAction is given a registered name.
        if (!animation->animations.findAction(action)) {
            animation->animations.addAction(action, nullptr);
        }
        animation->animations.playAction(action, ecs::animation::PLAYBACK_TO_END);
    }
    // Done even when the Animation component is missing. On a replay the button may already be
    // gone, which the null check allows for.
    if (scanned) {
        if (ecs::Entity* scanButton = m_kartAnimation->findEntityByName(SCAN_BUTTON)) {
            scanButton->detachFromParent();
        }
    }
}

void CarInfoState::onKartIdentified(const std::string& kartId, const std::string& qrCode) {
    // An unknown id changes nothing on the screen: the dialog stays, no kart is recorded as
    // scanned, and the scan is reported as failed with an empty kart id.
    if (!app().getDescription(kartId)) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The game server named a kart the application does not know: \"%s\"",
                       lang::log::outside(kartId).c_str());
        scansupport::reportGlimmetScanned("car_info_state", false, std::string(), qrCode);
        return;
    }
    if (ecs::Entity* dialog = m_root->findEntityByName("dlgScan")) {
        dialog->detachFromParent();
    }
    // Must come before playAnimation(), which asks the application whether the kart is scanned to
    // choose the entry and to remove the scan button.
    app().addScannedCar(kartId);
    if (kartId == selectedKartId()) {
        playAnimation();
    } else {
        // The selection changes before the transition, since a newly built screen reads it in its
        // constructor to choose the kart.
        selectedKartId() = kartId;
        screens::applyTransition("RELOAD");
    }
    scansupport::reportGlimmetScanned("car_info_state", true, kartId, qrCode);
}

// A failed identification is only reported, with the QR code taken from the response; the dialog
// and the selection are left as they are.
void CarInfoState::onIdentificationError(const net::HttpResponse& response) {
    scansupport::reportGlimmetScanned("car_info_state", false, std::string(),
                                      scansupport::qrCodeOfError(response));
}
