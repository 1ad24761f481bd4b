#pragma once

#include "core/GameStateManager.h"

#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <net/HttpResponse.h>
#include <string>
#include <vector>

class KartDescription;

namespace ecs {
class Entity;
class ResourceScope;
} // namespace ecs

/// The kart information screen: the selected kart (SharedSelectionState::selectedKart) drives in, with
/// four sound buttons, a scan button while the kart is not scanned yet, and a back button.
///
/// The page ("carinfo_root" under the scene root) is "data/layouts/kart_info_page.json"; the kart's
/// presentation, its animation bundle instantiated as "KartAnimation", hangs below the page's "animation",
/// at the centre of the viewport and scaled by the viewport's height. It plays "<code>_SCANNED_ENTRY" for a
/// scanned kart and "<code>_UNSCANNED_ENTRY" otherwise, <code> being the kart's colour code; a scanned kart
/// loses the scan button "UNSCANNED_0.GARAGE_UI_DAZARIZI_BUTTON_L2", which otherwise leaves for the scan
/// screen ("SCAN"). The sound buttons play the kart's rolling, drift and ability sounds and one of its four
/// voices at random. "btnBack" leaves ("BACK") with "qyv_ui_back".
///
/// A kart identified while the screen shows (by a scan dialog "dlgScan" that the page may open) is saved
/// as scanned: the kart shown replays its entry as scanned, another one becomes the selected kart and the
/// screen is rebuilt for it ("RELOAD"). Only a kart of the application's kart table counts; any other id is
/// an identification error, which changes nothing on the screen. Each outcome is reported as the analytics
/// event "glimmet_scanned" with "placement" "car_info_state".
///
/// A selected kart the kart table lacks shows the page without a kart, and logs a WARNING. Main thread only.
class CarInfoState : public GameStateManager::State<CarInfoState> {
public:
    /// Builds the page and the kart's presentation and plays "ambient_car_view".
    CarInfoState();
    /// Lets go of the kart's presentation; the base then removes the attach handlers and takes the page out
    /// of the scene.
    ~CarInfoState() override;

    /// @name Attach handlers
    /// @{
    /// Binds "btnBack".
    void onMainLayoutAttach(ecs::Entity* entity);
    /// Binds the scan and sound buttons of the kart's presentation and starts its entry.
    void onAnimationAttach(ecs::Entity* entity);
    /// @}

    /// The first entity named `name` of the kart's presentation, given an ecs::Clickable when it has none;
    /// null when there is no such entity.
    ecs::Entity* attachClickableToEntity(const std::string& name);

    /// Plays the entry that fits the kart (scanned or not) from its start, and removes the scan button of a
    /// scanned kart.
    void playAnimation();

    /// The voice the voice button played last; empty before the first press.
    const std::string& voice() const { return m_voice; }
    /// The kart's presentation, null when the selected kart is unknown.
    ecs::Entity* kartAnimation() const { return m_kartAnimation.get(); }

private:
    void onKartIdentified(const std::string& kartId, const std::string& qrCode);
    void onIdentificationError(const net::HttpResponse& response);
    /// The description of the selected kart, or null.
    const KartDescription* selectedKart() const;

    ecs::ResourceScope* m_scope = nullptr;
    std::string m_voice;
    lang::Ptr<ecs::Entity> m_kartAnimation;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
    ecs::Entity* m_page = nullptr;
};
