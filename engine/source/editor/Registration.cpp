#include "Registration.h"

#include "Printers.h"

#include <cstddef>
#include <ecs/Bundle.h>
#include <ecs/Camera.h>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/Layer.h>
#include <ecs/Renderable.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <editor/EditorMetaInfo.h>
#include <editor/EditorMetaInit.h>
#include <editor/PropertyInstance.h>
#include <editor/Table.h>
#include <editor/detail/MethodType.h>
#include <editor/TypeRegistry.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyBase.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <type_traits>
#include <string>

namespace editor::detail {
namespace {

thread_local bool t_registering = false;

/// A new default value of T on the heap.
template <class T>
unsigned long* allocateValue() {
    return reinterpret_cast<unsigned long*>(new T());
}

/// Deletes a value made by allocateValue<T>; null is ignored.
template <class T>
void freeValue(unsigned long* data) {
    delete reinterpret_cast<T*>(data);
}

/// The object of a method's delegate at registration: never called, since every call binds a table's value.
template <class X>
X* placeholderObject() {
    alignas(std::max_align_t) static unsigned char placeholder[1];
    return static_cast<X*>(static_cast<void*>(placeholder));
}

/// Adds the method `name`, the member function `member` of X, naming the entry of its signature type.
template <class Sig, class X, class Member>
void addMethod(TypeInfo& info, const char* name, const char* signatureName, Member member) {
    typeInfo(typeID<Sig>()).name = lang::Identifier(signatureName);
    info.addMethod<Sig>(lang::Identifier(name), lang::FastDelegate<Sig>(placeholderObject<X>(), member));
}

/// Leaves the value alone: entities and components belong to the scene, not to the editor.
void doNothing(unsigned long* /*data*/) {}

/// Names the entry of T and returns it.
template <class T>
TypeInfo& registerType(const char* name) {
    TypeInfo& info = typeInfo(typeID<T>());
    info.name = lang::Identifier(name);
    return info;
}

/// A value type that the editor allocates and frees itself, printed by `print`.
template <class T>
void registerValueType(const char* name, TypeInfo::Print print) {
    TypeInfo& info = registerType<T>(name);
    info.allocate = &allocateValue<T>;
    info.free = &freeValue<T>;
    info.print = print;
}

/// A property type: its value type and lang::PropertyBase are its parents, and its tables hold a
/// hack::PropertyInstance<T>.
template <class T>
void registerPropertyType(const char* name) {
    TypeInfo& info = registerType<lang::Property<T>>(name);
    info.parents = {typeID<T>(), typeID<lang::PropertyBase>()};
    info.allocate = &hack::onPropertyAlloc<T>;
    info.free = &hack::onPropertyFree<T>;
    info.instantiate = &hack::onPropertyInstantiate<T>;
    info.set = &hack::onPropertySet<T>;
    info.print = &hack::PropertyInstance<T>::onPrint;
    hack::registerEditorMetaInit(&hack::onPropertyMetaInit<lang::Property<T>>);
}

/// A scene type whose values the editor refers to but never frees.
template <class T>
TypeInfo& registerSceneType(const char* name, const char* shortName) {
    TypeInfo& info = registerType<T>(name);
    info.shortName = lang::Identifier(shortName);
    info.free = &doNothing;
    return info;
}

/// Adds the operation that builds the "editor.types" and "editor.meta" tables of T.
template <class T>
void registerMetaInit() {
    hack::registerEditorMetaInit(&hack::onCanCreateMetaInit<T>);
}

/// A scene component type with the parent `Parent`; an abstract one cannot be made by type.
template <class T, class Parent>
TypeInfo& registerComponentType(const char* name, const char* shortName) {
    TypeInfo& info = registerSceneType<T>(name, shortName);
    info.parents = {typeID<Parent>()};
    if constexpr (!std::is_abstract_v<T>)
        info.allocate = &allocateValue<T>;
    return info;
}

/// A component type whose tables mirror the component's properties as child tables, with its meta tables.
template <class T, class Parent>
TypeInfo& registerMirroredComponentType(const char* name, const char* shortName) {
    TypeInfo& info = registerComponentType<T, Parent>(name, shortName);
    info.instantiate = &hack::onComponentInstantiate;
    registerMetaInit<T>();
    return info;
}

void registerTypes() {
    registerType<Table>("editor::Table").print = &hack::onPrintTable;
    registerValueType<bool>("bool", &hack::onPrintBool);
    registerValueType<int>("int", &hack::onPrint<int>);
    registerValueType<float>("float", &hack::onPrint<float>);
    registerValueType<char>("char", &hack::onPrintChar);
    registerValueType<std::string>("std::string", &hack::onPrint<std::string>);
    registerValueType<math::float2>("math::float2", &hack::onPrintFloat2);
    registerType<lang::PropertyBase>("lang::PropertyBase");
    registerPropertyType<bool>("lang::Property<bool>");
    registerPropertyType<int>("lang::Property<int>");
    registerPropertyType<float>("lang::Property<float>");
    registerPropertyType<std::string>("lang::Property<std::string>");
    registerPropertyType<lang::Identifier>("lang::Property<lang::Identifier>");
    registerPropertyType<math::Transform>("lang::Property<math::Transform>");
    registerPropertyType<math::float2>("lang::Property<math::float2>");
    registerValueType<lang::Identifier>("lang::Identifier", &hack::onPrintIdentifier);
    TypeInfo& transform = registerType<math::Transform>("math::Transform");
    transform.allocate = &allocateValue<math::Transform>;
    transform.free = &freeValue<math::Transform>;
    addMethod<void(const math::float2&), math::Transform>(
        transform, "translation", "void(const math::float2&)", &math::Transform::setTranslation);
    addMethod<void(float), math::Transform>(transform, "rotation", "void(const float)",
                                            &math::Transform::setRotation);
    addMethod<void(const math::float2&), math::Transform>(transform, "scale", "void(const math::float2&)",
                                                          &math::Transform::setScale);

    TypeInfo& entity = registerSceneType<ecs::Entity>("ecs::Entity", "entity");
    entity.allocate = &allocateValue<ecs::Entity>;
    addMethod<void(const math::float2&), ecs::Entity>(entity, "translation", "void(const math::float2&)",
                                                      &ecs::Entity::setTranslation);
    registerMetaInit<ecs::Entity>();
    TypeInfo& component = registerSceneType<ecs::Component>("ecs::Component", "component");
    component.allocate = &allocateValue<ecs::Component>;
    component.instantiate = &hack::onComponentInstantiate;
    registerComponentType<ecs::ResourceScope, ecs::Component>("ecs::ResourceScope", "resources");
    registerMetaInit<ecs::ResourceScope>();
    registerComponentType<ecs::Tag, ecs::Component>("ecs::Tag", "tags");
    registerMetaInit<ecs::Tag>();
    registerComponentType<ecs::Renderable, ecs::Component>("ecs::Renderable", "renderable");
    registerMirroredComponentType<ecs::Sprite, ecs::Renderable>("ecs::Sprite", "sprite").print =
        &hack::printSprite;
    registerMirroredComponentType<ecs::Label, ecs::Renderable>("ecs::Label", "label");
    registerMirroredComponentType<ecs::Transform, ecs::Component>("ecs::Transform", "transform").print =
        &hack::printTransform;
    registerMirroredComponentType<ecs::Camera, ecs::Component>("ecs::Camera", "camera");
    registerMirroredComponentType<ecs::EntityEvent, ecs::Component>("ecs::EntityEvent", "Entity event");
    registerMirroredComponentType<ecs::Clickable, ecs::Component>("ecs::Clickable", "Clickable");
    registerMirroredComponentType<ecs::Layer, ecs::Component>("ecs::Layer", "Layer");
    registerMirroredComponentType<ecs::Bundle, ecs::Component>("ecs::Bundle", "Bundle");
}

} // namespace

void registerLibrary() {
    static const bool registered = [] {
        t_registering = true;
        registerTypes();
        t_registering = false;
        return true;
    }();
    static_cast<void>(registered);
}

bool isRegistering() {
    return t_registering;
}

} // namespace editor::detail
