/*
 * Makes the application's components and systems creatable by name and registers the property
 * types they use. registerTypes() runs the whole list inside the initialiser of a function-local
 * static, so repeated calls cost nothing. Each entry hands the factory a pointer to a creator
 * function, and no object is built during registration.
 */
#include "Components/Registration.h"

#include "Components/ConsumeInput.h"
#include "Components/DropTarget.h"
#include "Components/Droppable.h"
#include "Components/DroppableSystem.h"
#include "Components/Qr.h"
#include "Components/QrSystem.h"

#include <algorithm>
#include <ecs/Host.h>
#include <lang/Identifier.h>
#include <lang/Log.h>
#include <lang/PropertyObject.h>
#include <lang/optional.h>
#include <string>
#include <util/JSONPropertyObject.h>

namespace dmma {
namespace {

// Systems pass through here too, so T must convert to ecs::Component and have a default
// constructor.
template <class T>
lang::Ptr<ecs::Component> createAppComponent() {
    return new T;
}

/// Registers the creator of T under its name and interns the name.
template <class T>
void registerAppComponent(ecs::host::ComponentFactory& factory) {
    const std::string name = T::TYPE.name();
    std::string function = "registerComponentType_impl" + name;
    // Drops the colons so that the log shows a plain function name: "dmma::Qr" ends as
    // "registerComponentType_impldmmaQr".
    function.erase(std::remove(function.begin(), function.end(), ':'), function.end());
    lang::log::log("", __FILE__, function.c_str(), __LINE__, lang::log::PRIORITY_INFO,
                   "Loading Component: %s", name.c_str());
    factory.registerCreator(name, &createAppComponent<T>);
    lang::Identifier::solveHandle(name);
}

template <class T>
void registerPropertyType() {
    util::detail::Registrar<T>::registrar();
    lang::detail::Registrar<T>::registrar();
}

} // namespace

void registerTypes() {
    // Nothing in this initialiser may construct a Qr or QrSystem: their constructors call
    // registerTypes(), and re-entering a static's initialisation is undefined behaviour.
    static const bool registered = [] {
        // The host registers the engine's types first, which keeps their identifiers ahead of these.
        ecs::host::ComponentFactory& factory = ecs::host::getComponentFactory();
        registerAppComponent<DroppableSystem>(factory);
        registerAppComponent<Droppable>(factory);
        registerAppComponent<DropTarget>(factory);
        registerPropertyType<std::string>();
        registerPropertyType<lang::optional<std::string>>();
        registerAppComponent<ConsumeInput>(factory);
        registerAppComponent<QrSystem>(factory);
        registerAppComponent<Qr>(factory);
        registerPropertyType<bool>();
        return true;
    }();
    // Keeps the otherwise unread variable from causing a warning.
    static_cast<void>(registered);
}

} // namespace dmma
