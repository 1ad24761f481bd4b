#pragma once

// The scene side of a test application's frame on the host: the systems' passes as the application runs
// them, for applications that a test builds around a small scene.

#include <cstdint>
#include <ecs/App.h>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/System.h>
#include <ecs/Transform.h>
#include <framework/App.h>
#include <gr/Context.h>
#include <initializer_list>
#include <lang/Identifier.h>
#include <lang/Ptr.h>

namespace support {

/// Adds to the host one system of each type, made by the component factory.
inline void addSceneSystems(std::initializer_list<const char*> types) {
    for (const char* type : types) {
        const lang::Ptr<ecs::Component> system = ecs::host::getComponentFactory().create(type);
        ecs::host::addSystem(lang::Identifier(type), static_cast<ecs::System*>(system.get()));
    }
}

/// One frame of framework::App::update: with FLAG_UPDATE the input and logic passes of every system and the
/// event flush; with FLAG_DRAW and a context, the screen cleared to `clearColour` (0xAARRGGBB), the world
/// transforms of `root` updated, the render pass of every system, and the frame presented.
inline void runSceneFrame(ecs::Entity* root, float dt, gr::Context* context, int flags,
                          std::uint32_t clearColour) {
    if (flags & framework::App::FLAG_UPDATE) {
        for (const auto& system : ecs::host::getSystems()) {
            system.second->call(ecs::System::UPDATE_INPUT, dt);
        }
        for (const auto& system : ecs::host::getSystems()) {
            system.second->call(ecs::System::UPDATE_LOGIC, dt);
        }
        ecs::App::flushEvents(dt);
    }
    if (context && (flags & framework::App::FLAG_DRAW)) {
        {
            gr::Context::RenderScene scene(context);
            context->clear(clearColour, true, true, true);
            ecs::Transform::updateWorldTransforms(root);
            for (const auto& system : ecs::host::getSystems()) {
                system.second->call(ecs::System::UPDATE_RENDER, context);
            }
        }
        context->present();
    }
}

} // namespace support
