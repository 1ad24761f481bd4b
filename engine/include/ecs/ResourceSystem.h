#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>
#include <string>
#include <utility>

namespace ecs {

class ResourceScope;

namespace resource {
class AssetBase;
}

/// The go-between of resource scopes and asset managers (ecs/resource/AssetManagers.h): it finds the
/// manager of an asset type, has it load, find or make a placeholder, counts which scopes use which asset,
/// and once per logic pass lets every manager collect what no scope uses any more. Resource scopes join it
/// while attached.
///
/// load, get and releaseAsset use no state of the system: scopes call them also when the host has no
/// resource system.
///
/// Main thread only.
class ResourceSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::ResourceSystem"};

    /// Runs update on every ecs::System::UPDATE_LOGIC. The first resource system made while no other
    /// lives owns the registry of asset managers.
    ResourceSystem();
    /// The owner of the registry releases every asset manager with all it keeps, and leaves the registry
    /// with fresh, empty managers for the next scene. Any other resource system (one the host refused, as
    /// it keeps the first) leaves the managers as they are.
    ~ResourceSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// Has the manager of `type` load `name` for `scope`; nothing happens when no manager serves the type.
    /// @throws whatever the manager's load throws.
    static void load(ResourceScope& scope, const lang::Identifier& type, const std::string& name);
    /// The manager's record of `id`, or a placeholder record the manager makes for it. The first get of a
    /// pair by a scope adds the pair to the scope's asset references and raises the record's use count by
    /// one. A type no manager serves logs the ERROR "Unsupported resource-type '%s' requested as '%s'."
    /// under the tag "resources" and gives null.
    static resource::AssetBase* get(ResourceScope& scope, const lang::Identifier& type,
                                    const lang::Identifier& id);
    /// Lowers the use count of the record of `asset` (type, id) by one. A type no manager serves, or an id
    /// the manager has no record of, logs an ERROR under the tag "resources". The scope's own references are
    /// the caller's business.
    static void releaseAsset(const std::pair<lang::Identifier, lang::Identifier>& asset, Component* scope);

    /// Lets every manager collect, in ascending asset-type order.
    void update(float dt);
};

} // namespace ecs
