/*
 * Hands out asset records by type and identifier from the managers in a shared registry, and keeps
 * their use counts in step with the scopes that refer to them. get adds a use when a scope takes a
 * reference, releaseAsset takes one back, and each logic update lets the managers collect. The
 * system that owns the registry renews the managers when it is destroyed.
 */
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/resource/AssetManagers.h>
#include <lang/Log.h>

namespace ecs {
namespace {

/// The resource system that owns the registry of asset managers: the first made while no other lives.
const ResourceSystem* registryOwner = nullptr;

} // namespace

ResourceSystem::ResourceSystem() {
    registerHandler(UPDATE_LOGIC, {this, &ResourceSystem::update});
    // Ownership is settled only here, so a system made beside an owner stays a non-owner even
    // after that owner is gone.
    if (!registryOwner) {
        registryOwner = this;
    }
}

ResourceSystem::~ResourceSystem() {
    // A second system, which the host refused, must not take the managers from under the first one.
    if (registryOwner == this) {
        registryOwner = nullptr;
        resource::detail::renewAssetManagers();
    }
}

void ResourceSystem::load(ResourceScope& scope, const lang::Identifier& type, const std::string& name) {
    // An unknown type is skipped without a message, whereas get logs it.
    if (resource::Manager* const manager = resource::findAssetManager(type)) {
        manager->load(scope, lang::Identifier(name));
    }
}

resource::AssetBase* ResourceSystem::get(ResourceScope& scope, const lang::Identifier& type,
                                         const lang::Identifier& id) {
    resource::Manager* const manager = resource::findAssetManager(type);
    if (!manager) {
        lang::log::log("resources", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Unsupported resource-type '%s' requested as '%s'.", type.text().c_str(),
                       id.text().c_str());
        return nullptr;
    }
    resource::AssetBase* record = manager->find(id);
    if (!record) {
        record = manager->createPlaceholder(id);
    }
    // The null check comes first, so a failed placeholder leaves no reference in the scope. The
    // use is counted only when the scope reports the reference as added.
    if (record && scope.addAssetReference({type, id})) {
        record->addUse();
    }
    return record;
}

void ResourceSystem::releaseAsset(const std::pair<lang::Identifier, lang::Identifier>& asset, Component*) {
    resource::Manager* const manager = resource::findAssetManager(asset.first);
    if (!manager) {
        lang::log::log("resources", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Attempt to release asset with unsupported type '%s'", asset.first.text().c_str());
        return;
    }
    // Looks up with find alone, so a release never makes a placeholder.
    if (resource::AssetBase* const record = manager->find(asset.second)) {
        record->removeUse();
    } else {
        lang::log::log("resources", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Attempt to release asset of type '%s' that doesn't exist.",
                       asset.first.text().c_str());
    }
}

void ResourceSystem::update(float) {
    for (const auto& [type, manager] : resource::getAssetManagers()) {
        manager->collect();
    }
}

} // namespace ecs
