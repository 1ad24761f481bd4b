#include "ComponentTypes.h"

#include <algorithm>
#include <ecs/AnimationSystem.h>
#include <ecs/AudioSystem.h>
#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <ecs/Camera.h>
#include <ecs/EntityEvent.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Lua.h>
#include <ecs/LuaSystem.h>
#include <ecs/Renderable.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/StateMachine.h>
#include <ecs/StateMachineSystem.h>
#include <ecs/Tag.h>
#include <ecs/TagSystem.h>
#include <ecs/Transform.h>
#include <lang/Log.h>
#include <string>

namespace ecs::detail {
namespace {

template <class T>
lang::Ptr<Component> create() {
    return new T;
}

/// Registers the creator of T under its name and interns the name. The log record's function field reads
/// "registerComponentType_impl" followed by the name without its colons.
template <class T>
void registerComponentType(host::ComponentFactory& factory) {
    const std::string name = T::TYPE.name();
    std::string function = "registerComponentType_impl" + name;
    function.erase(std::remove(function.begin(), function.end(), ':'), function.end());
    lang::log::log("", __FILE__, function.c_str(), __LINE__, lang::log::PRIORITY_INFO,
                   "Loading Component: %s", name.c_str());
    factory.registerCreator(name, &create<T>);
    lang::Identifier::solveHandle(name);
}

/// Interns the name of T, a base that cannot be created by name, without a creator.
template <class T>
void registerTypeName() {
    lang::Identifier::solveHandle(T::TYPE.name());
}

} // namespace

host::ComponentFactory& componentFactory() {
    // Never destroyed: components made by it may outlive static destruction.
    static host::ComponentFactory* const factory = new host::ComponentFactory;
    return *factory;
}

void registerComponentTypes() {
    host::ComponentFactory& factory = componentFactory();
    registerComponentType<Bundle>(factory);
    registerComponentType<Camera>(factory);
    registerComponentType<Layer>(factory);
    registerComponentType<Lua>(factory);
    registerTypeName<Renderable>();
    registerComponentType<ResourceScope>(factory);
    registerComponentType<StateMachine>(factory);
    registerComponentType<Tag>(factory);
    registerComponentType<Transform>(factory);
    registerComponentType<EntityEvent>(factory);
    registerComponentType<AnimationSystem>(factory);
    registerComponentType<AudioSystem>(factory);
    registerComponentType<BundleSystem>(factory);
    registerComponentType<GraphicsSystem>(factory);
    registerComponentType<LayerSystem>(factory);
    registerComponentType<LayoutSystem>(factory);
    registerComponentType<LuaSystem>(factory);
    registerComponentType<ResourceSystem>(factory);
    registerComponentType<StateMachineSystem>(factory);
    registerComponentType<TagSystem>(factory);
}

} // namespace ecs::detail
