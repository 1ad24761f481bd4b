// Reads arbitrary bytes as a bundle file (a prefab) and builds it twice: once through
// ecs::resource::Bundle::instantiate with an override for every alias the file declares, once as a nested
// bundle attached to a live scene (a root with the root resource scope and the scene's usual systems), which
// is then flushed, taken down again and reset. The bytes are written as "p.json" into a bundle folder made
// for this run, so that the file may nest itself or name itself as a sheet, font or clip.
//
// A bad file must fail with lang::Exception (io::IOException and util::JSON's exceptions included) while it
// is read or instantiated, and must never make the scene's flush or reset throw: any escaping exception, or a
// scene left with a root or systems after reset, counts as a crash.

#include "ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ecs/AnimationSystem.h>
#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/LayerSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/StateMachineSystem.h>
#include <ecs/TagSystem.h>
#include <ecs/resource/Bundle.h>
#include <filesystem>
#include <fstream>
#include <io/DirectoryRoots.h>
#include <lang/Exception.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <stdlib.h>
#include <string>
#include <util/JSON.h>

namespace {

/// An override of every alias of `bundle`, each with a value of another kind.
util::JSON overridesOf(const ecs::resource::Bundle& bundle) {
    util::JSON overrides;
    overrides.parse("{}");
    int turn = 0;
    for (const auto& [alias, expression] : bundle.aliases()) {
        switch (turn++ % 3) {
        case 0:
            overrides[alias] = "text";
            break;
        case 1:
            overrides[alias] = 7;
            break;
        default:
            overrides[alias].parse("{}");
            break;
        }
    }
    return overrides;
}

/// A fresh scene: the systems the scene root makes, then a started root with the root resource scope.
lang::Ptr<ecs::Entity> installScene() {
    ecs::host::reset();
    ecs::host::addSystem(ecs::ResourceSystem::TYPE, new ecs::ResourceSystem);
    ecs::host::addSystem(ecs::GraphicsSystem::TYPE, new ecs::GraphicsSystem);
    ecs::host::addSystem(ecs::TagSystem::TYPE, new ecs::TagSystem);
    ecs::host::addSystem(ecs::LayerSystem::TYPE, new ecs::LayerSystem);
    ecs::host::addSystem(ecs::StateMachineSystem::TYPE, new ecs::StateMachineSystem);
    ecs::host::addSystem(ecs::AnimationSystem::TYPE, new ecs::AnimationSystem);
    ecs::host::addSystem(ecs::LayoutSystem::TYPE, new ecs::LayoutSystem);
    ecs::host::addSystem(ecs::BundleSystem::TYPE, new ecs::BundleSystem);
    lang::Ptr<ecs::Entity> root = new ecs::Entity("host");
    root->addComponent(new ecs::ResourceScope);
    ecs::host::detail::setRootEntity(root.get());
    return root;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path& folder = fuzz::makeScratchFolder("zelmar-fuzz-prefab");
    io::detail::setBundlePath(folder.string() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeScratchFile("p.json", data, size);
    try {
        const lang::Ptr<ecs::resource::Bundle> bundle =
            new ecs::resource::Bundle(lang::Identifier("p.json"), nullptr);
        const lang::Ptr<ecs::Entity> instance = bundle->instantiate("fuzz", overridesOf(*bundle));
        if (instance->name() != "fuzz")
            std::abort();
    } catch (const lang::Exception&) {
    }

    // Bad scene data is logged where it fails; nothing leaves the flush or the reset.
    const lang::Ptr<ecs::Entity> root = installScene();
    const lang::Ptr<ecs::Entity> slot = new ecs::Entity("slot");
    util::JSON description;
    description.parse(R"({"bundle": "p.json", "data": {"a": 1}})");
    slot->deserialize(description);
    root->addChild(slot.get());
    ecs::flushEntityEvents();
    slot->detachFromParent();
    ecs::flushEntityEvents();
    root->addChild(slot.get()); // a failed bundle is tried again
    ecs::flushEntityEvents();
    ecs::host::reset();
    if (ecs::host::getEntityRoot() || !ecs::host::getSystems().empty())
        std::abort();
    return 0;
}
