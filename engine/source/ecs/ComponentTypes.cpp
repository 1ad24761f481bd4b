/*
 * Fills the process-wide component factory with a creator for each type that can be made by name.
 * Both registration functions fetch the factory through componentFactory and hand it to
 * registerComponentType, which stores the creator and interns the name. Component's constructor
 * runs the library's registration before any system type's name is interned there, so the sequence
 * of calls below decides the order of the type identifiers.
 */
#include "ComponentTypes.h"

#include <ecs/AnimationSystem.h>
#include <ecs/AudioListener.h>
#include <ecs/AudioSource.h>
#include <ecs/AudioSystem.h>
#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <ecs/Camera.h>
#include <ecs/EntityEvent.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/InputSystem.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Lua.h>
#include <ecs/LuaSystem.h>
#include <ecs/Renderable.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/Sprite.h>
#include <ecs/StateMachine.h>
#include <ecs/StateMachineSystem.h>
#include <ecs/Tag.h>
#include <ecs/TagSystem.h>
#include <ecs/Transform.h>
#include <ecs/animation/Animation.h>
#include <ecs/input/Clickable.h>
#include <ecs/input/Draggable.h>
#include <ecs/input/ImageButton.h>
#include <ecs/input/Input.h>
#include <ecs/input/OBB2D.h>
#include <ecs/input/ScaleButton.h>
#include <ecs/input/Scrollable.h>
#include <ecs/layout/Align.h>
#include <ecs/layout/CanvasLayout.h>
#include <ecs/layout/Grid.h>
#include <ecs/layout/PaddingLayout.h>
#include <ecs/layout/PivotLayout.h>
#include <ecs/layout/StackLayout.h>
#include <ecs/ui/Label.h>
#include <ecs/ui/StretchBox.h>

namespace ecs::detail {
namespace {

/// Interns the name of T, a base that cannot be created by name, without a creator.
template <class T>
void registerTypeName() {
    // Only the interning matters, so the returned handle is dropped; the name takes its place in
    // the order of identifiers although the factory gets no creator for it.
    lang::Identifier::solveHandle(T::TYPE.name());
}

} // namespace

host::ComponentFactory& componentFactory() {
    // Never destroyed: components made by it may outlive static destruction.
    static host::ComponentFactory* const factory = new host::ComponentFactory;
    // The first call makes the factory and later calls return the same one, so creators registered
    // here are those Entity finds through the host.
    return *factory;
}

void registerComponentTypes() {
    host::ComponentFactory& factory = componentFactory();
    registerComponentType<Animation>(factory);
    registerComponentType<AudioListener>(factory);
    registerComponentType<AudioSource>(factory);
    registerComponentType<Bundle>(factory);
    registerComponentType<Camera>(factory);
    registerComponentType<Clickable>(factory);
    registerComponentType<Draggable>(factory);
    registerComponentType<ImageButton>(factory);
    registerComponentType<Input>(factory);
    registerComponentType<Label>(factory);
    registerComponentType<Layer>(factory);
    registerComponentType<Lua>(factory);
    registerComponentType<OBB2D>(factory);
    // Sprite and Label can be created, but this base only needs its name interned. The call stands
    // among the others because its position counts: moved to the end, it would give the types
    // after it different places in the order.
    registerTypeName<Renderable>();
    registerComponentType<ResourceScope>(factory);
    registerComponentType<ScaleButton>(factory);
    registerComponentType<Scrollable>(factory);
    registerComponentType<Sprite>(factory);
    registerComponentType<StateMachine>(factory);
    registerComponentType<StretchBox>(factory);
    registerComponentType<Tag>(factory);
    registerComponentType<Transform>(factory);
    // From here on the order no longer runs on from the component names above; a new type put in
    // the middle shifts the place of those that follow.
    registerComponentType<EntityEvent>(factory);
    registerComponentType<AnimationSystem>(factory);
    registerComponentType<AudioSystem>(factory);
    registerComponentType<BundleSystem>(factory);
    registerComponentType<GraphicsSystem>(factory);
    registerComponentType<InputSystem>(factory);
    registerComponentType<LayerSystem>(factory);
    registerComponentType<LayoutSystem>(factory);
    registerComponentType<LuaSystem>(factory);
    registerComponentType<ResourceSystem>(factory);
    registerComponentType<StateMachineSystem>(factory);
    registerComponentType<TagSystem>(factory);
}

void registerLayoutTypes() {
    host::ComponentFactory& factory = componentFactory();
    // The base comes before the layouts that follow it, and unlike Renderable it gets a creator,
    // so it can be made by name.
    registerComponentType<Layout>(factory);
    registerComponentType<Align>(factory);
    registerComponentType<PaddingLayout>(factory);
    registerComponentType<PivotLayout>(factory);
    registerComponentType<StackLayout>(factory);
    registerComponentType<Grid>(factory);
    registerComponentType<CanvasLayout>(factory);
}

} // namespace ecs::detail
