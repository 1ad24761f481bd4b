/*
 * Keeps the list of cameras in ascending depth and passes on changes of layers and drawables. Both
 * listeners made in the constructor end in renderableHierarchyChanged, which calls
 * hierarchyChanged on each listed camera. The list holds plain pointers, so a camera must leave it
 * before it dies, as Camera's destructor does.
 */
#include <algorithm>
#include <ecs/Camera.h>
#include <ecs/CameraManager.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>

namespace ecs {

CameraManager::CameraManager()
    : m_layerChanged(
          lang::event::listen(Layer::LAYER_CHANGED, [this](Layer* layer) { layerChanged(layer); })),
      m_layerZChanged(
          lang::event::listen(LayerSystem::SET_LAYER_Z, [this](const lang::Identifier& layer, const int& z) {
              layerZChanged(layer, z);
          })) {}

CameraManager::~CameraManager() = default;

void CameraManager::add(Camera* camera) {
    m_cameras.push_back(camera);
    cameraHierarchyChanged();
}

void CameraManager::remove(Camera* camera) {
    // Erasing keeps the others in order, so no new sort follows.
    m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), camera), m_cameras.end());
}

void CameraManager::cameraHierarchyChanged() {
    std::sort(m_cameras.begin(), m_cameras.end(),
              [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
}

void CameraManager::renderableHierarchyChanged() {
    for (Camera* camera : m_cameras) {
        camera->hierarchyChanged();
    }
}

void CameraManager::layerChanged(Layer*) {
    renderableHierarchyChanged();
}

void CameraManager::layerZChanged(const lang::Identifier&, const int&) {
    renderableHierarchyChanged();
}

} // namespace ecs
