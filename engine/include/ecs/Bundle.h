#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <string>
#include <util/JSON.h>

namespace ecs {

class Entity;

/// The component through which bundles (ecs::resource::Bundle) appear in a scene tree, in one of two roles
/// chosen at construction:
/// - a record (load flag false): the root entity of every bundle instance carries one, naming the bundle
///   file it was built from and the instance's name; a "comps" entry of type "ecs::Bundle" makes one too;
/// - a nested bundle (load flag true): the entity reader makes one for every entity JSON that names a
///   "bundle". When it first attaches, it loads that bundle through the nearest resource scope and builds it
///   into its own entity, with the overrides of getProps().
///
/// Properties: "name" (std::string), "filename" (std::string, relative to the bundle directory) and "data"
/// (util::JSON: overrides by alias name, Null by default). Joins "ecs::BundleSystem", through which its
/// entity receives BUNDLE_ATTACHED once the flush has attached what the bundle built.
///
/// Main thread only.
class Bundle : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Bundle"};
    /// Delivered to the entity of each bundle component that attached, with that entity, after the flush
    /// ran every attach step queued so far and before the listen-attach and start steps.
    static const lang::event::Event<void(Entity*)> BUNDLE_ATTACHED;

    /// Empty "name" and "filename", Null "data"; `load` selects the nested-bundle role.
    explicit Bundle(bool load = false);

    lang::Identifier type() const override { return TYPE; }

    /// Bundles nested deeper than this inside one another are refused.
    static constexpr int MAX_NESTING = 32;

    /// In the nested-bundle role, the first time only: loads the bundle "filename" through the nearest
    /// resource scope (ecs::ResourceScope::findNearest) and instantiates it into this component's entity
    /// with getProps() as overrides. The new components and children attach in the same flush.
    ///
    /// Refused, with an ERROR under the tag "Bundle" that names the chain of files, when an ancestor's
    /// ecs::Bundle names the same file (a bundle that contains itself, directly or through others), or when
    /// MAX_NESTING bundles enclose it already. Without a scope on the entity or above, logs an ERROR under
    /// the tag "Bundle" and builds nothing.
    ///
    /// The bundle is built aside and moved into the entity only once it was read whole. When loading or
    /// building fails, the entity is left as it was and lang::Exception "Failed to build bundle "{0}": {1}"
    /// (the file and the cause) leaves; the entity's attach step then gives up the entity's attach, and
    /// the next attach tries again. Once built, the bundle is instantiated at most once.
    void onAttach() override;

    /// The overrides for this instance: a copy of "data", patched (util::JSON::patch) with the "data" of
    /// every ecs::Bundle of the parent, in component order, then of the grandparent and so on, up to and
    /// including the first ancestor that is attached or started. A farther ancestor's data thus wins.
    util::JSON getProps() const;

    /// True until the nested bundle has been loaded.
    bool loadPending() const { return m_load; }

    const std::string& name() const { return m_name.get(); }
    void setName(const std::string& name) { m_name.set(name); }
    const std::string& filename() const { return m_filename.get(); }
    void setFilename(const std::string& filename) { m_filename.set(filename); }
    const util::JSON& data() const { return m_data.get(); }
    void setData(const util::JSON& data) { m_data.set(data); }

private:
    /// True, after logging why, when the bundle must not be built into `entity`: it would contain itself,
    /// or it is nested too deep.
    bool refusesNesting(const Entity* entity) const;

    lang::Property<std::string> m_name;
    lang::Property<std::string> m_filename;
    lang::Property<util::JSON> m_data;
    bool m_load;
};

} // namespace ecs
