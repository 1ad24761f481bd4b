/*
 * Builds entity trees from a JSON description that is read once and can be instantiated many
 * times. A file may declare aliases under "props", each a dotted expression that leads to one
 * property of a component somewhere in the tree. Loading parses these expressions; instantiating
 * looks up the caller's overrides among them, writes the values into a copy of the description and
 * lets the entity deserialize itself from that. The root also receives a component that records
 * the bundle's file.
 */
#include <ecs/Bundle.h>
#include <ecs/Entity.h>
#include <ecs/resource/Bundle.h>
#include <io/BundleInputStream.h>
#include <lang/Log.h>
#include <parsers/Parsers.h>
#include <utility>

namespace ecs::resource {
namespace detail {
namespace {

using Names = std::vector<parsers::Slice>;

/// The alias grammar, built on first use and kept.
const parsers::Parser<Names>& expressionParser() {
    // A name, "ecs::Sprite" included, as one stretch of the text.
    static const auto qualifiedName =
        (parsers::identifier & (parsers::lit("::") >> parsers::identifier).kleeneStar())
            .map([](const std::pair<parsers::Slice, Names>& parts) {
                // The slice runs from the start of the first identifier to the end of the last
                // one, so the text itself is not copied.
                const char* end = parts.second.empty() ? parts.first.end : parts.second.back().end;
                return parsers::Slice{parts.first.begin, end};
            });
    static const auto member = parsers::lit('.') >> qualifiedName;
    // Ends with eof, so an expression with text left over after the last name does not match.
    static const parsers::Parser<Names> expression =
        (qualifiedName & member.kleeneStar()).map([](const std::pair<parsers::Slice, Names>& parts) {
            Names names;
            names.reserve(parts.second.size() + 1);
            names.push_back(parts.first);
            names.insert(names.end(), parts.second.begin(), parts.second.end());
            return names;
        })
        << parsers::eof;
    return expression;
}

} // namespace

std::string PropertyExpression::toString() const {
    std::string text;
    for (const std::string& child : childPath) {
        text += child;
        text += '.';
    }
    text += componentType;
    text += '.';
    text += property;
    return text;
}

// Reads the names from the back: the last is the property, the one before it the component type,
// and the rest form the child path. "title.ecs::Label.text" gives the property "text", the type
// "ecs::Label" and the path "title". A lone name sets only the property.
PropertyExpression PropertyExpression::parse(const std::string& text) {
    const Names names = parsers::parse(expressionParser(), text);
    PropertyExpression expression;
    expression.property = names.back().str();
    if (names.size() >= 2) {
        expression.componentType = names[names.size() - 2].str();
        for (std::size_t i = 0; i + 2 < names.size(); ++i) {
            expression.childPath.push_back(names[i].str());
        }
    }
    return expression;
}

} // namespace detail

namespace {

/// The first element of the Array `key` of `object` whose String `field` is `value`, or null when `object`
/// has no such Array or no element matches.
util::JSON* findElement(util::JSON& object, const char* key, const char* field, const std::string& value) {
    if (!object.hasArray(key)) {
        return nullptr;
    }
    for (util::JSON& element : object.getArray(key)) {
        if (element.getString(field) == value) {
            // Points into the caller's document, which lets applyOverride descend through it and
            // change it in place.
            return &element;
        }
    }
    return nullptr;
}

} // namespace

Bundle::Bundle() {
    // m_file is not set here; BundleManager recognises a placeholder by its empty file().
    m_json["name"] = "UNNAMED_BUNDLE_PLACEHOLDER_ROOT";
}

Bundle::Bundle(const lang::Identifier& file, ResourceScope*) {
    load(file);
}

void Bundle::load(const lang::Identifier& file) {
    io::BundleInputStream stream(file.text());
    util::JSON json = util::toJSON(stream);
    Aliases aliases;
    if (json.hasObject("props")) {
        for (const auto& [key, value] : json.getObject("props")) {
            aliases[key] = detail::PropertyExpression::parse(value.getString());
        }
    }
    // Taken over only once the whole file is read, so that a failed load leaves the bundle as it was.
    if (json.hasString("name")) {
        // Has to be read before json is moved away below. A file without a name leaves the former
        // m_name in place.
        m_name = lang::Identifier(json.getString("name"));
    }
    m_file = file;
    m_json = std::move(json);
    m_aliases = std::move(aliases);
}

Entity* Bundle::instantiate(const std::string& name, const util::JSON& overrides,
                            const Callback& callback) const {
    // Starts out with no owner and is returned as a raw pointer, so the caller has to take it
    // over.
    Entity* const entity = new Entity(name);
    try {
        // Without a requested name nothing is renamed, and the callback can be passed on
        // unwrapped.
        if (name.empty()) {
            return instantiate(entity, overrides, callback);
        }
        // The requested name wins over the file's, already when the callback sees the root.
        return instantiate(entity, overrides, [&](Entity* built) {
            // Limits the renaming to the root, should the callback run for other entities of the
            // tree.
            if (built == entity) {
                entity->setName(name);
            }
            if (callback) {
                callback(built);
            }
        });
    } catch (...) {
        if (entity->referenceCount() == 0) {
            delete entity; // nobody took it: it would leak
        }
        throw;
    }
}

// Follows the child path through the "children" arrays, picks the component from "comps" and
// writes the value into its "data". A missing child or component logs a warning and returns false
// before anything is written; instantiate then carries on with the remaining overrides.
bool Bundle::applyOverride(util::JSON& description, const detail::PropertyExpression& alias,
                           const util::JSON& value) {
    util::JSON* object = &description;
    for (const std::string& child : alias.childPath) {
        object = findElement(*object, "children", "name", child);
        if (!object) {
            lang::log::log("Bundle", __FILE__, "instantiate", __LINE__, lang::log::PRIORITY_WARNING,
                           "Could not find child \"%s\" referred to in expression \"%s\"", child.c_str(),
                           alias.toString().c_str());
            return false;
        }
    }
    util::JSON* component = findElement(*object, "comps", "type", alias.componentType);
    if (!component) {
        lang::log::log("Bundle", __FILE__, "instantiate", __LINE__, lang::log::PRIORITY_WARNING,
                       "Could not find component of type \"%s\" referred to in expression \"%s\"",
                       alias.componentType.c_str(), alias.toString().c_str());
        return false;
    }
    // A component without a data object gets an empty one, so that the property has somewhere to
    // go.
    if (!component->hasObject("data")) {
        (*component)["data"] = util::JSON(util::JSON::Members());
    }
    (*component)["data"][alias.property] = value;
    return true;
}

Entity* Bundle::instantiate(Entity* entity, const util::JSON& overrides, const Callback& callback) const {
    // The bundle's own content serves until an override applies; only then is it copied.
    util::JSON copy;
    const util::JSON* description = &m_json;
    if (m_json.hasObject("props") && overrides.isObject()) {
        for (const auto& [key, value] : overrides.getObject()) {
            const auto alias = m_aliases.find(key);
            // Keys that are not aliases of this bundle are passed over without a message.
            if (alias == m_aliases.end()) {
                continue;
            }
            // Holds only for the first override that matches an alias. Later ones add to the same
            // copy, and m_json stays unchanged for the next instance.
            if (description == &m_json) {
                copy = m_json;
                description = &copy;
            }
            applyOverride(copy, alias->second, value);
        }
    }
    entity->deserialize(*description, callback);
    // A root that already has such a component after deserializing keeps it. The name is read only
    // now, because deserialize and its callback may have changed it.
    if (!entity->findComponent(ecs::Bundle::TYPE)) {
        lang::Ptr<ecs::Bundle> record = new ecs::Bundle(false);
        record->setName(entity->name());
        record->setFilename(m_file.text());
        entity->addComponent(record.get());
    }
    return entity;
}

lang::Identifier Bundle::assetType() {
    static const lang::Identifier type("ecs::resource::Bundle");
    return type;
}

} // namespace ecs::resource
