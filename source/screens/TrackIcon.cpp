/*
 * Puts the current track's race picture on a bar's icon sprite; the sprite is looked up first, and
 * the application is asked for the track only once it is found.
 */
#include "screens/TrackIcon.h"

#include "core/GameApp.h"
#include "screens/ScreenSupport.h"

#include <ecs/Sprite.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <string>

void showCurrentTrack(ecs::Entity* bar) {
    auto* icon = screens::findComponent<ecs::Sprite>(bar, "trackIcon");
    if (!icon) {
        return;
    }
    GameApp* app = Singleton<GameApp>::m_instance;
    const std::string track = app->getCurrentRackTrackID();
    // A null description means the table lacks the track, and the icon then keeps the sprite name
    // it had.
    if (const TrackDescription* description = app->getTrackDescription(track)) {
        icon->setSpriteName(description->raceSprite);
    } else {
        lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No track \"%s\" in the track table: the bar shows no track",
                       lang::log::outside(track).c_str());
    }
}
