// The scene root the whole application draws: its systems, the main camera with the draw layers, and the
// application bundle under which the screens hang their pages.

#include "core/GameApp.h"

#include "Components/DroppableSystem.h"
#include "core/GameStateManager.h"

#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <exception>
#include <game/Sprite.h>
#include <lang/Event.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <utility>

namespace {

/// The systems of the scene, in the order they are made (the frames visit them in type order).
const char* const SCENE_SYSTEMS[] = {
    "ecs::ResourceSystem", "ecs::GraphicsSystem",      "ecs::InputSystem",      "ecs::TagSystem",
    "ecs::LayerSystem",    "ecs::StateMachineSystem",  "ecs::AnimationSystem",  "ecs::LayoutSystem",
    "ecs::BundleSystem",   "fx::ParticleEffectSystem", "dmma::DroppableSystem", "dmma::QrSystem",
};

/// The layers the main camera draws, in its list's order; the depths below order them. "popup3" takes a
/// fourth popup open at once, which would otherwise take touches without being seen.
const char* const CAMERA_LAYERS[] = {
    "default",  "debug",    "bg",       "uibg",     "ui",       "kartrow0",  "kartrow1",
    "kartrow2", "kartrow3", "kartrow4", "dragdrop", "overlay",  "popup0",    "popup1",
    "popup2",   "popup3",   "top",      "effects",  "effects1", "kartflag", "kartbadge",
};

/// The depth of every layer but "default", which has none and reads 0. The in-app editor's console (layer
/// "editor", drawn by a camera of its own after the main camera's) takes touches before every other layer.
const std::pair<const char*, int> LAYER_DEPTHS[] = {
    {"bg", 100},       {"uibg", 200},      {"ui", 300},         {"effects", 350},   {"effects1", 351},
    {"kartrow0", 150}, {"kartrow1", 151},  {"kartrow2", 152},   {"kartrow3", 153},  {"kartrow4", 154},
    {"kartflag", 160}, {"kartbadge", 161}, {"dragdrop", 50000}, {"overlay", 59999}, {"popup0", 60000},
    {"popup1", 60001}, {"popup2", 60002},  {"popup3", 60003},   {"top", 65000},     {"debug", 65536},
    {"editor", 100000},
};

const std::string DEBUG_BORDER_SHEET = "data/debugborder.json";
const std::string ROOT_BUNDLE = "data/rootresources.json";

/// A page that closes takes any drag of its own with it: what hangs under the drag root goes.
void clearDrags() {
    if (auto* drags =
            static_cast<dmma::DroppableSystem*>(ecs::host::getSystem(dmma::DroppableSystem::TYPE))) {
        drags->clear();
    }
}

ecs::Tag* newTag(const char* tag) {
    auto* component = new ecs::Tag();
    component->setTag(lang::Identifier(tag));
    return component;
}

} // namespace

void GameApp::createEcsRoot() {
    const lang::Ptr<ecs::Entity> host = new ecs::Entity("host");
    host->addComponent(new ecs::Transform());
    auto* scope = new ecs::ResourceScope();
    host->addComponent(scope);

    for (const char* type : SCENE_SYSTEMS) {
        if (!scope->createSystem(type)) {
            lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "No system of type %s is registered; the scene runs without it", type);
        }
    }

    try {
        scope->load(game::Sprite::assetType(), DEBUG_BORDER_SHEET);
    } catch (...) {
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "data/debugborder.json not found; add in order to see debug overlays");
    }

    ecs::Entity* cameraEntity = host->addChild(new ecs::Entity("MainCamera"));
    auto* camera = new ecs::Camera();
    for (const auto& [layer, depth] : LAYER_DEPTHS) {
        lang::event::call(ecs::LayerSystem::SET_LAYER_Z, lang::Identifier(layer), depth);
    }
    std::vector<lang::Identifier> layers;
    for (const char* layer : CAMERA_LAYERS) {
        layers.emplace_back(layer);
    }
    camera->setLayers(layers);
    cameraEntity->addComponent(camera);
    cameraEntity->addComponent(newTag("MainCamera"));

    host->addComponent(new ecs::Layer());

    scope->load(ecs::resource::Bundle::assetType(), ROOT_BUNDLE);
    ecs::resource::AssetBase* asset =
        scope->get(ecs::resource::Bundle::assetType(), lang::Identifier(ROOT_BUNDLE));
    auto* bundle = asset ? dynamic_cast<ecs::resource::Bundle*>(asset->object()) : nullptr;
    if (!bundle) {
        throw lang::Exception(lang::Format("The application bundle {0} did not load", ROOT_BUNDLE));
    }
    ecs::Entity* app = host->addChild(bundle->instantiate("app", util::JSON()));
    app->addComponent(newTag("SceneRoot"));

    ecs::host::detail::setRootEntity(host.get());
    setPageDetachListener(clearDrags);
}
