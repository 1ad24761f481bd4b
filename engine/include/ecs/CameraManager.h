#pragma once

#include <lang/EventLink.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <vector>

namespace ecs {

class Camera;
class Layer;

/// The host's list of attached cameras (ecs::host::getCameraManager), sorted by ascending "depth": the
/// order in which the graphics system lets them draw. Cameras of equal depth have no fixed order.
///
/// It marks every camera for a rebuild of its draw list when a layer is renamed (ecs::Layer::LAYER_CHANGED)
/// or a layer depth is set (ecs::LayerSystem::SET_LAYER_Z), and when told that the drawables changed.
/// Main thread only.
class CameraManager {
public:
    /// Follows LAYER_CHANGED and SET_LAYER_Z for its whole life.
    CameraManager();
    ~CameraManager();

    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    /// Appends `camera` and sorts the list again.
    void add(Camera* camera);
    /// Removes every occurrence of `camera`.
    void remove(Camera* camera);
    /// Sorts the list by ascending depth again; a camera's "depth" changed.
    void cameraHierarchyChanged();
    /// Marks every camera: drawables joined or left.
    void renderableHierarchyChanged();
    /// Marks every camera: a layer was renamed.
    void layerChanged(Layer* layer);
    /// Marks every camera: a layer's depth was set.
    void layerZChanged(const lang::Identifier& layer, const int& z);

    /// The cameras in drawing order.
    const std::vector<Camera*>& getCameras() const { return m_cameras; }

private:
    std::vector<Camera*> m_cameras;
    lang::Ptr<lang::event::Link> m_layerChanged;
    lang::Ptr<lang::event::Link> m_layerZChanged;
};

} // namespace ecs
