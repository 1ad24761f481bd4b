/*
 * Builds pages under the entity tagged "SceneRoot" and wraps the lookups, sounds, transitions and
 * links that screens share. buildFullScreenPage() hangs a root entity with its own resource scope
 * in the scene, loads the bundles through loadBundle() and then creates the page with
 * instantiate(), which needs the bundle loaded first. Buttons and labels are found by name, and a
 * missing one is reported as false rather than thrown. A link goes from redirectLink() to
 * openLink(), where an empty text means that none could be made.
 */
#include "screens/ScreenSupport.h"

#include "core/GameApp.h"
#include "core/GameStateManager.h"
#include "core/Singleton.h"

#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/TagSystem.h>
#include <ecs/input/Clickable.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <ecs/ui/Label.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <stdexcept>
#include <util/Settings.h>

namespace {

/// The volume of every button sound.
constexpr float SCREEN_UI_SOUND_VOLUME = 0.7f;

const std::string LINK_REDIRECT_PATH = "/link/redirect/";

// Null has two causes here: no asset under that path, or an asset whose object is not a bundle.
// instantiate() treats both as not loaded.
ecs::resource::Bundle* bundleLoadedInto(ecs::ResourceScope& scope, const std::string& path) {
    ecs::resource::AssetBase* asset = scope.get(ecs::resource::Bundle::assetType(), lang::Identifier(path));
    return asset ? dynamic_cast<ecs::resource::Bundle*>(asset->object()) : nullptr;
}

} // namespace

namespace screens {

ecs::Entity* sceneRoot() {
    auto* tags = static_cast<ecs::TagSystem*>(ecs::host::getSystem(ecs::TagSystem::TYPE));
    if (!tags) {
        throw std::out_of_range("No tag system: the scene has no \"SceneRoot\"");
    }
    // at(0) throws std::out_of_range on an empty list, so a scene without the tag fails with the
    // same type as one without the tag system.
    return tags->getEntities("SceneRoot").at(0);
}

Page buildFullScreenPage(const std::string& rootName, const std::vector<std::string>& bundles,
                         const std::string& instanceName) {
    ecs::Entity* const parent = sceneRoot();
    Page page;
    // The root joins the scene before anything is loaded, which is why a later failure has to
    // detach it again.
    page.root = parent->addChild(new ecs::Entity(rootName));
    page.scope = new ecs::ResourceScope();
    page.root->addComponent(page.scope);
    try {
        for (const std::string& bundle : bundles) {
            loadBundle(*page.scope, bundle);
        }
        // Only the first bundle is instantiated; the others are just loaded into the same scope.
        // An empty list leaves page.instance null.
        if (!bundles.empty()) {
            page.instance = page.root->addChild(instantiate(*page.scope, bundles.front(), instanceName));
        }
    } catch (...) {
        // A screen that cannot stand leaves nothing behind in the scene.
        detachEntity(page.root);
        throw;
    }
    return page;
}

void loadBundle(ecs::ResourceScope& scope, const std::string& path) {
    scope.load(ecs::resource::Bundle::assetType(), path);
}

ecs::Entity* instantiate(ecs::ResourceScope& scope, const std::string& path, const std::string& instanceName,
                         const util::JSON& overrides) {
    const ecs::resource::Bundle* bundle = bundleLoadedInto(scope, path);
    // A bundle whose file text is empty counts as not loaded too.
    if (!bundle || bundle->file().text().empty()) {
        throw lang::Exception(lang::Format("Bundle {0} is not loaded", path));
    }
    return bundle->instantiate(instanceName, overrides);
}

ecs::ResourceScope* nearestScope(const ecs::Entity* entity) {
    return ecs::ResourceScope::findNearest(entity);
}

bool bindClick(ecs::Entity* root, const std::string& name, std::function<void(ecs::Entity*)> onClick) {
    auto* button = findComponent<ecs::Clickable>(root, name);
    if (!button) {
        return false;
    }
    button->onClick = std::move(onClick);
    return true;
}

bool setLabelText(ecs::Entity* root, const std::string& name, const std::string& text) {
    auto* label = findComponent<ecs::Label>(root, name);
    if (!label) {
        return false;
    }
    label->setText(text);
    return true;
}

void playUISound(const std::string& name) {
    if (GameApp* app = Singleton<GameApp>::m_instance) {
        app->playUISound(name, SCREEN_UI_SOUND_VOLUME, false);
    }
}

void applyTransition(const std::string& event) {
    if (GameStateManager* states = Singleton<GameStateManager>::m_instance) {
        states->applyTransition(event);
    }
}

std::string clientVersion() {
    return util::Settings::instance().getString("clientVersion", DASHMOOR_VERSION);
}

std::string redirectLink(const std::string& target) {
    std::string address;
    try {
        // No default is passed here, unlike in clientVersion(), so a missing setting arrives as an
        // exception and ends in an empty link, which openLink() refuses.
        address = util::Settings::instance().getString(REDIRECT_ADDRESS_SETTING);
    } catch (const lang::Exception& error) {
        lang::log::log("Screens", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No link for \"%s\": %s", target.c_str(), error.what());
        return std::string();
    }
    // Drops all trailing slashes, since LINK_REDIRECT_PATH starts with one: "host//" becomes
    // "host", and the link then starts with "host/link/redirect/?d=iphone".
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
    }
    return address + LINK_REDIRECT_PATH + "?d=iphone&p=dshcd&a=full&v=" + clientVersion() +
           "&r=game&c=kavrel&t=" + target;
}

bool openLink(const std::string& url) {
    GameApp* app = Singleton<GameApp>::m_instance;
    if (!app || url.empty()) {
        return false;
    }
    app->goToURL(url);
    return true;
}

} // namespace screens
