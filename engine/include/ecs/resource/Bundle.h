#pragma once

#include <functional>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <map>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace ecs {
class Entity;
class ResourceScope;
} // namespace ecs

namespace ecs::resource {

namespace detail {

/// One alias of a bundle, parsed: the property it sets, on which component entry of which entity.
struct PropertyExpression {
    /// The names of the entities to descend through, starting below the bundle's root entity.
    std::vector<std::string> childPath;
    /// The "type" of the component entry to change; empty for an alias of one name.
    std::string componentType;
    /// The key inside that component entry's "data".
    std::string property;

    /// The alias as messages show it: each child name and ".", then the component type, "." and the
    /// property ("." and the property alone for an alias of one name).
    std::string toString() const;

    /// Parses an alias: a name, then any number of "." and a name, where a name is an identifier or several
    /// joined by "::" ("ecs::Sprite"), with no blanks. The last name is the property, the one before it the
    /// component type and all before those the child path.
    /// @throws lang::Exception "<parser message> in the string "<text>"" when the text does not follow
    ///         that form, for example "Expected identifier, got end of input. in the string "a."".
    static PropertyExpression parse(const std::string& text);
};

} // namespace detail

/// A prefab: the loaded, read-only form of one bundle file, from which any number of entity subtrees are
/// built (instantiate).
///
/// A bundle file is one JSON object that describes the root entity in the entity JSON format (see
/// ecs::Entity::deserialize) and in addition has
/// - "name": the bundle's name, under which the bundle manager finds it too (the root entity also takes it
///   as its name);
/// - "props": alias names mapped to expressions child.child.ComponentType.property that publish properties
///   deep in the subtree, so that each instance can set them through its overrides:
///
/// ```
/// {"name": "dialog", "props": {"title": "Title.ecs::Label.text"},
///  "children": [{"name": "Title", "comps": [{"type": "ecs::Label", "data": {"text": "?"}}]}]}
///
/// lang::Ptr<ecs::resource::Bundle> bundle = new ecs::resource::Bundle("data/dialog.json", nullptr);
/// util::JSON overrides;
/// overrides["title"] = "Quit?";
/// lang::Ptr<ecs::Entity> dialog = bundle->instantiate("dialog", overrides);
/// ```
///
/// Bundles are normally loaded once per file by the bundle manager (ecs::resource::BundleManager) on a
/// resource scope's request. Main thread only.
class Bundle : public lang::Object {
public:
    /// Called for every entity an instantiation builds, children before their parents, the root last.
    using Callback = std::function<void(Entity*)>;
    /// The aliases by name, in byte order.
    using Aliases = std::map<std::string, detail::PropertyExpression>;

    /// The placeholder bundle: no name, no file, no aliases, and the content {"name":
    /// "UNNAMED_BUNDLE_PLACEHOLDER_ROOT"}.
    Bundle();
    /// Loads the bundle file `file` (load); `scope` is not used.
    /// @throws as load.
    Bundle(const lang::Identifier& file, ResourceScope* scope);

    /// Reads the bundle file named by `file`'s text, relative to the bundle directory.
    /// @throws io::IOException when the file cannot be opened or read; util::JSON::ParseError for text that
    ///         is not JSON; util::JSON::BadType for a "props" member that is not a string; lang::Exception
    ///         for an alias that does not parse (detail::PropertyExpression::parse).
    void load(const lang::Identifier& file);

    /// instantiate(entity, ...) into a new detached entity named `name`, which is returned unheld: the caller
    /// adds it to a tree or holds it in a lang::Ptr. A non-empty `name` names the root (the callback sees it
    /// so named, and so does the instance's ecs::Bundle record); with an empty one the root takes the
    /// bundle's "name".
    Entity* instantiate(const std::string& name, const util::JSON& overrides,
                        const Callback& callback = Callback()) const;

    /// Builds the bundle's content into `entity`: its name (when the bundle has one), the components and the
    /// children, with every member of `overrides` (an Object) whose key is an alias setting the aliased
    /// property of this instance. Other keys are ignored. An alias whose child or component cannot be found
    /// logs a WARNING under the tag "Bundle" ("Could not find child "%s" referred to in expression "%s"", or
    /// "Could not find component of type "%s" ...") and is skipped; the other overrides still apply.
    ///
    /// Then, unless the entity carries an ecs::Bundle component already, adds one that records the
    /// instance's name and the bundle's file. The bundle itself never changes.
    /// @return `entity`.
    /// @throws util::JSON::JSONException when a "children" or "comps" element walked before the one an alias
    ///         names has no string "name" or "type" (nothing is built then); the entity reader's exceptions
    ///         (the entity is then partly built).
    Entity* instantiate(Entity* entity, const util::JSON& overrides,
                        const Callback& callback = Callback()) const;

    /// The bundle's "name", or the empty identifier.
    const lang::Identifier& name() const { return m_name; }
    /// The file the bundle was loaded from, or the empty identifier for the placeholder.
    const lang::Identifier& file() const { return m_file; }
    /// The whole file as parsed.
    const util::JSON& json() const { return m_json; }
    const Aliases& aliases() const { return m_aliases; }

    /// The asset type of bundles: the identifier of "ecs::resource::Bundle".
    static lang::Identifier assetType();

private:
    /// Applies one override to `description`, a copy of the bundle's content; false, after logging, when the
    /// alias's child or component is not there.
    static bool applyOverride(util::JSON& description, const detail::PropertyExpression& alias,
                              const util::JSON& value);

    lang::Identifier m_name;
    lang::Identifier m_file;
    util::JSON m_json;
    Aliases m_aliases;
};

} // namespace ecs::resource
