/*
 * Routes the cameras and drawables that join this system to the places rendering reads them from.
 * Cameras go to the host's camera manager, drawables to m_renderables, and any change among the
 * drawables or in a transform's z is reported to that manager. render() then only walks the
 * manager's cameras and lets each one draw.
 */
#include <ecs/Camera.h>
#include <ecs/CameraManager.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Renderable.h>
#include <ecs/Transform.h>
#include <lang/Log.h>

namespace ecs {

const lang::event::Event<void(math::OBB2D*, bool*)> GraphicsSystem::GET_VISUAL_OBB2D;

GraphicsSystem::GraphicsSystem()
    : m_renderables(RenderableArray::allLayers()),
      m_zChanged(lang::event::listen(Transform::EVENT_TRANSFORM_Z_CHANGED,
                                     [this](Transform* transform) { onTransformZChanged(transform); })) {
    registerHandler(UPDATE_RENDER, {this, &GraphicsSystem::render});
}

// The host's camera manager outlives this system and hands out raw pointers, so cameras still
// joined here must leave it before their references go.
GraphicsSystem::~GraphicsSystem() {
    CameraManager& cameras = host::getCameraManager();
    for (const lang::Ptr<Component>& component : components()) {
        if (component->type() == Camera::TYPE) {
            cameras.remove(static_cast<Camera*>(component.get()));
        }
    }
}

void GraphicsSystem::add(Component* component) {
    if (component->type() == Camera::TYPE) {
        System::add(component);
        host::getCameraManager().add(static_cast<Camera*>(component));
        return;
    }
    // Cameras are matched by their exact type, drawables by a cast, so every class derived from
    // Renderable is accepted.
    auto* renderable = dynamic_cast<Renderable*>(component);
    if (!renderable) {
        lang::log::log("GraphicsSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to add Component type of %s to GraphicsSystem. Only Renderables and Cameras "
                       "are supported",
                       component->type().text().c_str());
        return;
    }
    System::add(component);
    m_renderables.add(renderable);
    host::getCameraManager().renderableHierarchyChanged();
}

void GraphicsSystem::remove(Component* component) {
    if (component->type() == Camera::TYPE) {
        host::getCameraManager().remove(static_cast<Camera*>(component));
        System::remove(component); // may drop the last reference to the camera
        return;
    }
    auto* renderable = dynamic_cast<Renderable*>(component);
    if (!renderable) {
        lang::log::log("GraphicsSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to remove Component type of %s from GraphicsSystem. Only Renderables and "
                       "Cameras are supported",
                       component->type().text().c_str());
        return;
    }
    m_renderables.remove(renderable);
    host::getCameraManager().renderableHierarchyChanged();
    System::remove(component); // may drop the last reference to the drawable
}

void GraphicsSystem::render(gr::Context* context) {
    if (!context) {
        return;
    }
    const std::vector<Camera*>& cameras = host::getCameraManager().getCameras();
    // Indexing with the size read anew each turn still holds if the list grows while a camera
    // renders; an iterator might not.
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        cameras[i]->render(context);
    }
}

// Which transform moved is ignored: a z change anywhere counts as a change of the drawing order.
void GraphicsSystem::onTransformZChanged(Transform*) {
    host::getCameraManager().renderableHierarchyChanged();
}

} // namespace ecs
