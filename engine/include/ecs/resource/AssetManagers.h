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

/// Registers `manager` for `type`, the registry holding a reference. When a manager is registered for the
/// type already, logs the ERROR "Manager for type '%s' already exists." under the tag "resources" and keeps
/// that one. A manager registered this way is not made anew after the registry is emptied.
void registerAssetManager(const lang::Identifier& type, Manager* manager);

/// Registers the manager that `creator` makes for `type`, as registerAssetManager(type, manager) does, and
/// keeps `creator` to make a fresh manager each time the registry is emptied.
void registerAssetManager(const lang::Identifier& type, ManagerCreator creator);

} // namespace ecs::resource

namespace ecs::resource::detail {

/// Releases every manager, then registers a fresh one from each creator that was given.
void renewAssetManagers();

/// registerAssetManager(type, creator) without first making sure that the library registered its own: for
/// the library's registration itself.
void registerAssetManagerCreator(const lang::Identifier& type, ManagerCreator creator);

} // namespace ecs::resource::detail
