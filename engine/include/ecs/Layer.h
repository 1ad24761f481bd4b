#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>

namespace ecs {

/// Puts its entity's subtree on a named drawing and input plane. The layer of an entity is the one named by
/// the nearest ecs::Layer on the entity itself or on its closest ancestor; an entity with none above it is
/// on no layer (and never drawn). The depth of a layer name is kept by ecs::LayerSystem.
///
/// Property "layer" (lang::Identifier, default "default"; a String in JSON): the layer name. A change on
/// an attached layer delivers LAYER_CHANGED at once, and so does attaching. Joins "ecs::LayerSystem".
///
/// ```
/// entity->addComponent(new ecs::Layer("popup0"));
/// lang::Identifier name;
/// bool found = false;
/// entity->call(ecs::Layer::GET_LAYER, name, found); // "popup0", true
/// ```
class Layer : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Layer"};

    /// Global: an attached layer's name changed, or a layer attached.
    static const lang::event::Event<void(Layer*)> LAYER_CHANGED;
    /// Entity query: writes the layer name and sets found.
    static const lang::event::Event<void(lang::Identifier& layer, bool& found)> GET_LAYER;
    /// Entity query: writes the depth of the layer's name (asked of the layer system; left as the caller set
    /// it when there is none) and sets found.
    static const lang::event::Event<void(int& z, bool& found)> GET_LAYER_Z;
    /// Entity event: sets the depth of the name passed (not necessarily this layer's own name) through the
    /// layer system.
    static const lang::event::Event<void(const lang::Identifier& layer, const int& z)> SET_LAYER_Z;

    /// A layer named `layer`.
    explicit Layer(const lang::Identifier& layer = lang::Identifier("default"));

    lang::Identifier type() const override { return TYPE; }

    const lang::Identifier& layer() const { return m_layer.get(); }
    /// Renames the layer; on an attached layer a different name delivers LAYER_CHANGED.
    void setLayer(const lang::Identifier& layer) { m_layer.set(layer); }

    /// The answer to GET_LAYER.
    void getLayer(lang::Identifier& layer, bool& found);
    /// The answer to GET_LAYER_Z: delivers ecs::LayerSystem::GET_LAYER_Z with this layer's name and `z`.
    void getLayerZ(int& z, bool& found);
    /// The answer to SET_LAYER_Z: delivers ecs::LayerSystem::SET_LAYER_Z with both arguments unchanged.
    void setLayerZ(const lang::Identifier& layer, const int& z);

    /// A count that moves on whenever a layer attaches, detaches or is renamed: what a drawable's nearest
    /// layer answers may have changed since it was last read. The draw lists keep each drawable's layer
    /// name and read it again only when this count moved.
    static std::uint64_t revision();

    /// Moves revision() on.
    void onAttach() override;
    /// Moves revision() on and marks every camera for a rebuild of its list.
    void onDetach() override;

private:
    void layerSet(lang::Property<lang::Identifier>& property, const lang::Identifier& previous);

    lang::Property<lang::Identifier> m_layer;
};

} // namespace ecs
