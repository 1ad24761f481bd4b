#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>
#include <vector>

namespace ecs {

class Entity;
class Layer;

/// Keeps the process-wide table of layer depths ("z"), by which the cameras order the layers they draw
/// (low first) and the input system offers events (high first), and lists the entities of every layer
/// name. ecs::Layer components join it while attached.
///
/// The depths are set and read through two global events, so that callers need not find the system:
///
/// ```
/// lang::event::call(ecs::LayerSystem::SET_LAYER_Z, lang::Identifier("popup0"), 60000);
/// int z = 0;
/// lang::event::call(ecs::LayerSystem::GET_LAYER_Z, lang::Identifier("popup0"), z); // 60000
/// ```
///
/// A name never set has depth 0; the table is never cleared while the system lives. Main thread only.
class LayerSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::LayerSystem"};

    /// Global: sets the depth of a layer name, replacing an earlier one.
    static const lang::event::Event<void(const lang::Identifier& layer, const int& z)> SET_LAYER_Z;
    /// Global query: writes the depth of a layer name, 0 for a name never set. Without a layer system
    /// nobody answers and `z` keeps the caller's value.
    static const lang::event::Event<void(const lang::Identifier& layer, int& z)> GET_LAYER_Z;

    /// Follows LAYER_CHANGED of every layer and answers SET_LAYER_Z and GET_LAYER_Z, until destroyed.
    LayerSystem();
    ~LayerSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// For an ecs::Layer: joins it and, unless its name is empty, lists its entity under that name (once).
    /// Any other type logs the WARNING "Trying to add Component type of %s to LayerSystem. Only Layers are
    /// supported" under the tag "LayerSystem" and does not join.
    void add(Component* component) override;
    /// For an ecs::Layer: lets it leave and takes its entity out of every name's list (lists that become
    /// empty stay). Any other type logs the WARNING "Trying to remove Component type of %s from LayerSystem.
    /// Only Layers are supported".
    void remove(Component* component) override;

    /// Stores the depth of `layer`.
    void setLayerZ(const lang::Identifier& layer, const int& z);
    /// Writes the depth of `layer`, or 0 when it was never set.
    void getLayerZ(const lang::Identifier& layer, int& z) const;
    /// Moves the entity of a layer joined here to the list of its new name.
    void layerChanged(Layer* layer);

    /// The depths set, by layer name in identifier order.
    const std::map<lang::Identifier, int>& depths() const { return m_depths; }
    /// The entities listed under `layer`, in order of arrival; empty for a name never listed.
    const std::vector<Entity*>& members(const lang::Identifier& layer) const;

private:
    std::map<lang::Identifier, int> m_depths;
    std::map<lang::Identifier, std::vector<Entity*>> m_members;
    lang::Ptr<lang::event::Link> m_layerChanged;
    lang::Ptr<lang::event::Link> m_setLayerZ;
    lang::Ptr<lang::event::Link> m_getLayerZ;
};

} // namespace ecs
