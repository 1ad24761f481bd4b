#pragma once

#include <ecs/EntityHierarchyManager.h>
#include <ecs/System.h>
#include <lang/Factory.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

struct lua_State;

namespace gr {
class Context;
}

namespace ecs {
class CameraManager;
class Component;
class Entity;
} // namespace ecs

/// The process-wide state that every scene shares: the root entity, the render context, one system per
/// type, the component factory and the list of attached entities.
///
/// The application binds the render context, adds the systems and then installs the root, so that the
/// components find their systems when the root attaches; at the end reset detaches the scene and drops the
/// root and the systems.
///
/// The first use of the host registers the ecs library's component and system types. Main thread only.
namespace ecs::host {

/// Creates components by qualified type name; a name never registered gives null.
using ComponentFactory =
    lang::Factory<lang::Ptr<Component>, std::string, lang::FastDelegate0<lang::Ptr<Component>>>;

/// The systems by type identifier, in ascending identifier order.
using SystemMap = std::map<lang::Identifier, lang::Ptr<System>>;

/// The installed root entity, or null.
Entity* getEntityRoot();

/// The render context, or null; never owned.
gr::Context* getContext();

/// Holds `system` under `type`. When a system is held under `type` already, logs the WARNING "System with
/// a same name already exists, returning without modifying the existing system" (empty tag) and keeps the
/// first; the new one is not referenced, so its creator releases it. A null system is ignored.
void addSystem(const lang::Identifier& type, System* system);

/// The system held under `type`, or null.
System* getSystem(const lang::Identifier& type);

/// Every system, in ascending order of type identifier: the order in which their type names were first
/// interned, which registration fixes (types of the ecs library first, each library's in the order of its
/// registration), not the order in which the systems were added. The frame passes visit them this way.
const SystemMap& getSystems();

/// The component factory, with the types of the ecs library and then those of every library that added a
/// registration (detail::addComponentRegistration) registered.
ComponentFactory& getComponentFactory();

/// The pre-order list of attached entities.
EntityHierarchyManager& getEntityHierarchyManager();

/// The one camera list, made with the host and kept for the whole run; reset leaves it alone (the
/// cameras leave it when they detach).
CameraManager& getCameraManager();

/// The script-binding initialisers by order; no bindings are registered in this program, so it is empty.
std::map<int, int (*)(lua_State*)> getSwigInitFunctions();

/// Detaches the installed root, if any (queues its detach and drains the entity-event queues), drops it,
/// and then drops every system. The context, the factory and the attached-entity list stay.
///
/// Teardown loads nothing and always completes: entities whose attach was still queued are not attached on
/// their way out, and a step that throws is logged as an ERROR under the tag "host" while the drain goes
/// on with the steps after it.
void reset();

} // namespace ecs::host

namespace ecs::host::detail {

/// Installs `root`: a root installed before is detached (its detach queued and the entity-event queues
/// drained, as reset does) and dropped, which destroys its tree unless it is held elsewhere; then `root`,
/// when not null, has its attach queued and the queues are drained again, so the new tree is attached and
/// started when the call returns.
void setRootEntity(Entity* root);

/// Stores the render context; null is allowed.
void setContext(gr::Context* context);

/// True while reset or setRootEntity takes the installed root down: attach steps of entities that are
/// already on their way out are skipped then.
bool tearingDown();

/// Has a library built on this one register its component types like the ecs library's own: `registration`
/// runs once, at the next use of the component factory, after the ecs library's types, so that scene data
/// can name those types with nothing else to call first. Registrations run in the order they were added;
/// one may use the factory itself. Safe from any thread, and from static initialisation.
void addComponentRegistration(void (*registration)());

} // namespace ecs::host::detail
