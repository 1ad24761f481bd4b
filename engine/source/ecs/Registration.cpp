/*
 * Fills the process-wide registries with the conversions, component types and asset manager
 * creators of this library and of the game and fx libraries it builds on. The steps sit in the
 * initialiser of a static local, which gives them their fixed order and their single run.
 */
#include "Registration.h"

#include "ComponentTypes.h"

#include <ecs/BoxDimension.h>
#include <ecs/Camera.h>
#include <ecs/Layout.h>
#include <ecs/Lua.h>
#include <ecs/animation/AnimationManager.h>
#include <ecs/animation/Clip.h>
#include <ecs/layout/Align.h>
#include <ecs/resource/AssetManagers.h>
#include <ecs/resource/Bundle.h>
#include <ecs/resource/BundleManager.h>
#include <ecs/resource/SpriteManager.h>
#include <fx/Registration.h>
#include <game/Registration.h>
#include <util/JSONPropertyObject.h>

namespace ecs::detail {

void registerLibrary() {
    // Other threads wait here until the first caller is done. Coming back on the same thread
    // during the run is undefined, so a step added below must not lead to this function again.
    static const bool registered = [] {
        game::detail::registerLibrary();
        util::detail::Registrar<Align::Mode>::registrar();
        util::detail::Registrar<BoxDimension>::registrar();
        util::detail::Registrar<Camera::ProjectionType>::registrar();
        util::detail::Registrar<Layout::ScaleMode>::registrar();
        lang::detail::Registrar<Entity*>::registrar(); // declared by scripts on ecs::Lua
        registerComponentTypes();
        fx::detail::registerTypes();
        registerLayoutTypes();
        // Just the creator is registered; the manager itself is made when the creator is called.
        resource::detail::registerAssetManagerCreator(resource::Bundle::assetType(), [] {
            return lang::Ptr<resource::Manager>(new resource::BundleManager);
        });
        resource::detail::registerAssetManagerCreator(game::Sprite::assetType(), [] {
            return lang::Ptr<resource::Manager>(new resource::SpriteManager);
        });
        resource::detail::registerAssetManagerCreator(animation::Clip::assetType(), [] {
            return lang::Ptr<resource::Manager>(new animation::AnimationManager);
        });
        return true;
    }();
    static_cast<void>(registered);
}

} // namespace ecs::detail
