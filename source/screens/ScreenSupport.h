#pragma once

// What every screen does the same way: building its page under the scene root, finding the entities and
// components of that page, binding its buttons, playing button sounds, moving to another screen and opening
// the redirect links.
//
// A full-screen screen builds its page in its constructor and binds its buttons once the page attached:
//
// ```
// InfoState::InfoState() {
//     const screens::Page page = screens::buildFullScreenPage("info_root", {INFO_PAGE}, "info_page");
//     m_root = page.root;
//     registerAttachHandler(m_root, {this, &InfoState::onUIAttach}); // removed again when the screen goes
// }
//
// void InfoState::onUIAttach(ecs::Entity* entity) {
//     if (entity != m_root) {
//         return; // the handler hears of every entity that attaches below the root
//     }
//     screens::bindClick(m_root, "btnBack", [](ecs::Entity*) {
//         screens::playUISound("qyv_ui_dismiss");
//         screens::applyTransition("BACK");
//     });
// }
// ```
//
// Main thread only.

#include <ecs/Entity.h>
#include <functional>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace ecs {
class ResourceScope;
}

namespace screens {

/// The instance name a page gets when its screen names none.
inline const std::string DEFAULT_PAGE_INSTANCE = "UNNAMED_BUNDLE_INSTANCE_ROOT";

/// The setting that holds the scheme and host of the link-redirect service ("https://links.example.org").
inline const std::string REDIRECT_ADDRESS_SETTING = "linkRedirectAddress";

/// What buildFullScreenPage() made.
struct Page {
    ecs::Entity* root = nullptr;          ///< the screen root, last child of the scene root (the scene
                                          ///< owns it)
    ecs::ResourceScope* scope = nullptr;  ///< the scope on the screen root that loaded the bundles
    ecs::Entity* instance = nullptr;      ///< the page bundle's instance, the screen root's first child
};

/// The first entity tagged "SceneRoot", under which the screens hang their pages.
/// @throws std::out_of_range when no entity carries the tag (or the scene has no tag system).
ecs::Entity* sceneRoot();

/// Builds a screen's page in the scene: appends an entity `rootName` with a new ecs::ResourceScope to the
/// scene root, loads every bundle of `bundles` into that scope in order (the page bundle first), and appends
/// an instance of the page bundle named `instanceName` to the screen root. The page attaches at the frame's
/// next entity-event flush.
/// @throws std::out_of_range without a scene root; what loading or instantiating a bundle throws, in which
///         case the screen root has been taken out of the scene again.
Page buildFullScreenPage(const std::string& rootName, const std::vector<std::string>& bundles,
                         const std::string& instanceName = DEFAULT_PAGE_INSTANCE);

/// Loads the bundle file `path` into `scope` (animation files are bundles too).
void loadBundle(ecs::ResourceScope& scope, const std::string& path);

/// A new, detached instance of the bundle `path`, which `scope` (or any scope of the application) loaded,
/// named `instanceName`, with `overrides` setting the bundle's declared props. The caller appends it to the
/// scene or holds it.
/// @throws lang::Exception "Bundle <path> is not loaded" when no scope loaded it.
ecs::Entity* instantiate(ecs::ResourceScope& scope, const std::string& path, const std::string& instanceName,
                         const util::JSON& overrides = util::JSON());

/// The first component of `entity` whose type is `Kind::TYPE`, in component order; null when it has none
/// or `entity` is null.
template <class Kind>
Kind* componentOf(const ecs::Entity* entity) {
    return entity ? static_cast<Kind*>(entity->findComponent(Kind::TYPE)) : nullptr;
}

/// The first component of kind `Kind` on the first entity named `name` in `root`'s subtree (pre-order,
/// `root` included); null when there is no such entity or component.
template <class Kind>
Kind* findComponent(ecs::Entity* root, const std::string& name) {
    return root ? componentOf<Kind>(root->findEntityByName(name)) : nullptr;
}

/// The resource scope nearest to `entity`: on the entity itself, else on the closest ancestor; null when
/// none has one.
ecs::ResourceScope* nearestScope(const ecs::Entity* entity);

/// Replaces the click callback of the ecs::Clickable of the entity `name` in `root`'s subtree.
/// @return false, binding nothing, when there is no such entity or it has no ecs::Clickable.
bool bindClick(ecs::Entity* root, const std::string& name, std::function<void(ecs::Entity*)> onClick);

/// Sets the text of the ecs::Label of the entity `name` in `root`'s subtree.
/// @return false when there is no such entity or label.
bool setLabelText(ecs::Entity* root, const std::string& name, const std::string& text);

/// Plays a button sound: GameApp::playUISound(name, 0.7, false); nothing without an application object.
void playUISound(const std::string& name);

/// Asks the screen-state manager for the move `event` names (it happens at the manager's next update);
/// nothing without a manager.
void applyTransition(const std::string& event);

/// The client version the links name and the about text shows: the setting "clientVersion".
std::string clientVersion();

/// The link of the redirect service for `target`: the setting REDIRECT_ADDRESS_SETTING (trailing "/"
/// dropped), "/link/redirect/", "?d=iphone&p=dshcd&a=full&v=", the client version, "&r=game&c=kavrel&t="
/// and `target`. Without the setting it logs an ERROR under the tag "Screens" and returns an empty text.
std::string redirectLink(const std::string& target);

/// Opens `url` with GameApp::goToURL (which logs "link_clicked"); an empty url (a link that could not be
/// made) opens nothing.
/// @return whether the link was handed to the application.
bool openLink(const std::string& url);

} // namespace screens
