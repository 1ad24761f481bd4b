#pragma once

#include <ecs/resource/Manager.h>
#include <functional>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>

/// The process-wide registry of asset managers, one per asset type.
///
/// The ecs library registers its own managers (bundles under ecs::resource::Bundle::assetType(), sprites
/// under game::Sprite::assetType()) before the registry is first used. Destroying an ecs::ResourceSystem
/// empties the registry, which releases every manager and every asset they keep; the managers registered with
/// a creator are then made anew, empty, so that the next scene finds them again.
///
/// Main thread only.
namespace ecs::resource {

/// The managers by asset type, in ascending identifier order.
using AssetManagers = std::map<lang::Identifier, lang::Ptr<Manager>>;

/// Makes a fresh, empty manager.
using ManagerCreator = std::function<lang::Ptr<Manager>()>;

/// The registry.
AssetManagers& getAssetManagers();

/// The manager registered for `type`, or null.
Manager* findAssetManager(const lang::Identifier& type);

/// Registers `manager` for `type`, the registry holding a reference. A manager registered for the type
/// before is replaced (and released), with the INFO "Manager for type '%s' replaced." under the tag
/// "resources". A manager registered this way is not made anew after the registry is emptied: a creator
/// given for the type (below) then serves it again. A null manager changes nothing.
void registerAssetManager(const lang::Identifier& type, Manager* manager);

/// Registers the manager that `creator` makes for `type`, as registerAssetManager(type, manager) does, and
/// keeps `creator` (in place of any earlier one for the type) to make a fresh manager each time the
/// registry is emptied, so that the manager outlives a scene reset.
void registerAssetManager(const lang::Identifier& type, ManagerCreator creator);

} // namespace ecs::resource

namespace ecs::resource::detail {

/// Releases every manager, then registers a fresh one from each creator that was given.
void renewAssetManagers();

/// registerAssetManager(type, creator) without first making sure that the library registered its own: for
/// the library's registration itself.
void registerAssetManagerCreator(const lang::Identifier& type, ManagerCreator creator);

} // namespace ecs::resource::detail
