#include "../Registration.h"

#include <ecs/resource/AssetManagers.h>
#include <lang/Log.h>
#include <utility>

namespace ecs::resource {
namespace {

struct Registry {
    AssetManagers managers;
    std::map<lang::Identifier, ManagerCreator> creators;
};

/// Never destroyed: the managers keep images and other objects of libraries that may be gone at exit.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

/// Registers `manager` for `type`, replacing the manager registered before, if any.
void add(const lang::Identifier& type, Manager* manager) {
    lang::Ptr<Manager>& entry = registry().managers[type];
    if (entry && entry.get() != manager) {
        lang::log::log("resources", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "Manager for type '%s' replaced.", type.text().c_str());
    }
    entry = manager;
}

} // namespace

AssetManagers& getAssetManagers() {
    ecs::detail::registerLibrary();
    return registry().managers;
}

Manager* findAssetManager(const lang::Identifier& type) {
    const AssetManagers& managers = getAssetManagers();
    const auto found = managers.find(type);
    return found == managers.end() ? nullptr : found->second.get();
}

void registerAssetManager(const lang::Identifier& type, Manager* manager) {
    ecs::detail::registerLibrary();
    const lang::Ptr<Manager> held(manager);
    if (!manager) {
        return;
    }
    add(type, manager);
}

void registerAssetManager(const lang::Identifier& type, ManagerCreator creator) {
    ecs::detail::registerLibrary();
    detail::registerAssetManagerCreator(type, std::move(creator));
}

void detail::registerAssetManagerCreator(const lang::Identifier& type, ManagerCreator creator) {
    if (!creator) {
        return;
    }
    const lang::Ptr<Manager> manager = creator();
    if (!manager) {
        return;
    }
    add(type, manager.get());
    registry().creators[type] = std::move(creator);
}

void detail::renewAssetManagers() {
    Registry& all = registry();
    // Emptied before anything is made anew, so that the old managers and their assets are gone first.
    AssetManagers old;
    old.swap(all.managers);
    old.clear();
    for (const auto& [type, creator] : all.creators) {
        all.managers[type] = creator();
    }
}

} // namespace ecs::resource
