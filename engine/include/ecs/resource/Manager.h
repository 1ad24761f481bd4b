#pragma once

#include <ecs/resource/AssetBase.h>
#include <lang/Identifier.h>
#include <lang/Object.h>

namespace ecs {
class ResourceScope;
}

namespace ecs::resource {

/// The keeper of every asset of one asset type (bundles, sprites, animation clips...). Managers live in the
/// process-wide registry (ecs/resource/AssetManagers.h); resource scopes reach them only through
/// ecs::ResourceSystem, which also counts which scopes use which asset.
///
/// Main thread only.
class Manager : public lang::Object {
public:
    /// Makes the asset `name` available, on behalf of `scope`.
    /// @throws whatever loading the asset throws; nothing is recorded then.
    virtual void load(ResourceScope& scope, const lang::Identifier& name) = 0;
    /// Gives the asset up on behalf of `scope`.
    virtual void unload(ResourceScope& scope, const lang::Identifier& name) = 0;
    /// Makes, keeps and returns a placeholder record for an asset that is not loaded.
    virtual AssetBase* createPlaceholder(const lang::Identifier& name) = 0;
    /// The kept record of `name`, or null.
    virtual AssetBase* find(const lang::Identifier& name) = 0;
    /// Drops what no scope uses any more; run once per frame by the resource system. Nothing here.
    virtual void collect() {}
};

} // namespace ecs::resource
