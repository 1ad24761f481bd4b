#pragma once

#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <ecs/resource/Manager.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>

namespace ecs::resource {

/// The asset manager of bundles (asset type ecs::resource::Bundle::assetType()). It reads each bundle file
/// once and keeps every bundle until it is destroyed; a bundle is found both by its file name and by its
/// "name".
///
/// Main thread only.
class BundleManager : public Manager {
public:
    using Record = Asset<Bundle>;
    using Records = std::map<lang::Identifier, lang::Ptr<Record>>;

    BundleManager();
    ~BundleManager() override;

    /// Reads the bundle file `file` unless it is loaded already. A placeholder made for the file name before
    /// is replaced by the loaded bundle (its record is kept, so pointers to it stay valid, and the use count
    /// goes on). The first bundle of each "name" is also found by that name; a later one logs the ERROR
    /// "Duplicate bundle name "%s" in file "%s".\n" under the tag "BundleManager" and is found by its
    /// file name only.
    /// @throws as ecs::resource::Bundle::load; nothing is recorded then, and a later load tries again.
    void load(ResourceScope& scope, const lang::Identifier& file) override;
    /// Logs the WARNING "BundleManager::unload() not implemented." under the tag "resources".
    void unload(ResourceScope& scope, const lang::Identifier& file) override;
    /// Keeps and returns a record of the placeholder bundle under `id` (replacing a record of that id).
    AssetBase* createPlaceholder(const lang::Identifier& id) override;
    /// The record under the file name `id`, else under the bundle name `id`, else null.
    AssetBase* find(const lang::Identifier& id) override;

    /// Whether the record under `id` holds a placeholder.
    bool isPlaceholder(const lang::Identifier& id) const;

private:
    Records m_byFile;
    Records m_byName;
};

} // namespace ecs::resource
