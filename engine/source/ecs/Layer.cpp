/*
 * Puts an entity on a named layer and passes questions about depth on to LayerSystem, which holds
 * the depth per name. A new name raises a revision count shared by the layers and then announces
 * LAYER_CHANGED, on which LayerSystem lists the entity anew. Attaching and detaching raise the
 * count without that event.
 */
#include <ecs/CameraManager.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>

namespace ecs {
namespace {

std::uint64_t layerRevision = 0;

} // namespace

// Numbered in this order.
const lang::event::Event<void(Layer*)> Layer::LAYER_CHANGED;
const lang::event::Event<void(lang::Identifier&, bool&)> Layer::GET_LAYER;
const lang::event::Event<void(int&, bool&)> Layer::GET_LAYER_Z;
const lang::event::Event<void(const lang::Identifier&, const int&)> Layer::SET_LAYER_Z;

Layer::Layer(const lang::Identifier& layer) {
    registerProperty("layer", m_layer, layer,
                     lang::Property<lang::Identifier>::Handler(this, &Layer::layerSet));
    registerToSystem(LayerSystem::TYPE);
    registerHandler(GET_LAYER, {this, &Layer::getLayer});
    registerHandler(GET_LAYER_Z, {this, &Layer::getLayerZ});
    registerHandler(SET_LAYER_Z, {this, &Layer::setLayerZ});
}

void Layer::getLayer(lang::Identifier& layer, bool& found) {
    layer = m_layer.get();
    found = true;
}

void Layer::getLayerZ(int& z, bool& found) {
    lang::event::call(LayerSystem::GET_LAYER_Z, m_layer.get(), z);
    found = true;
}

// The name comes from the caller and need not be this component's own layer.
void Layer::setLayerZ(const lang::Identifier& layer, const int& z) {
    lang::event::call(LayerSystem::SET_LAYER_Z, layer, z);
}

void Layer::layerSet(lang::Property<lang::Identifier>&, const lang::Identifier&) {
    // Counted before the event goes out, so that a listener asking for revision() already sees the
    // new number.
    ++layerRevision;
    lang::event::call(LAYER_CHANGED, this);
}

std::uint64_t Layer::revision() {
    return layerRevision;
}

void Layer::onAttach() {
    ++layerRevision;
}

void Layer::onDetach() {
    ++layerRevision;
    // What the drawables below show changes with it; no LAYER_CHANGED, which would list the layer again.
    host::getCameraManager().renderableHierarchyChanged();
}

} // namespace ecs
