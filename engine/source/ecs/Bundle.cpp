#include <algorithm>
#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <exception>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <string>
#include <vector>

namespace ecs {

const lang::event::Event<void(Entity*)> Bundle::BUNDLE_ATTACHED;

Bundle::Bundle(bool load) : m_load(load) {
    registerProperty("name", m_name);
    registerProperty("filename", m_filename);
    registerProperty("data", m_data);
    registerToSystem(BundleSystem::TYPE);
}

namespace {

/// The files of the bundles around `entity`, nearest first: those of the ecs::Bundle components of its
/// parent, then of the grandparent and so on.
std::vector<std::string> enclosingBundles(const Entity* entity) {
    std::vector<std::string> files;
    for (const Entity* parent = entity->parent(); parent; parent = parent->parent()) {
        const std::size_t before = files.size();
        for (const lang::Ptr<Component>& component : parent->components()) {
            if (component->type() != Bundle::TYPE) {
                continue;
            }
            const std::string& file = static_cast<const Bundle*>(component.get())->filename();
            if (!file.empty() && std::find(files.begin() + static_cast<std::ptrdiff_t>(before), files.end(),
                                           file) == files.end()) {
                files.push_back(file);
            }
        }
    }
    return files;
}

/// "outer -> ... -> inner -> file" from the outermost of `enclosing` (nearest first) up to `outermost`.
std::string chainText(const std::vector<std::string>& enclosing, std::size_t outermost,
                      const std::string& file) {
    std::string text;
    for (std::size_t i = outermost + 1; i-- > 0;) {
        text += enclosing[i] + " -> ";
    }
    return text + file;
}

/// True when the content `json` of a bundle gives its root entity an ecs::Bundle of its own.
bool describesBundle(const util::JSON& json) {
    if (json.hasString("bundle")) {
        return true;
    }
    if (json.hasArray("comps")) {
        for (const util::JSON& element : json.getArray("comps")) {
            if (element.hasString("type") && element.getString("type") == Bundle::TYPE.get().text()) {
                return true;
            }
        }
    }
    return false;
}

/// Moves the components and children of the detached `from` onto `to`, in order, except the component
/// `skip`.
void moveContent(Entity& from, Entity& to, const Component* skip) {
    const std::vector<lang::Ptr<Component>> components = from.components();
    for (const lang::Ptr<Component>& component : components) {
        from.removeComponent(component.get());
        if (component.get() != skip) {
            to.addComponent(component.get());
        }
    }
    while (Entity* child = from.firstChild()) {
        child->setParent(&to);
    }
}

} // namespace

void Bundle::onAttach() {
    if (!m_load) {
        return;
    }
    Entity* const entity = getEntity();
    if (refusesNesting(entity)) {
        m_load = false;
        return;
    }
    ResourceScope* const scope = ResourceScope::findNearest(entity);
    if (!scope) {
        m_load = false;
        lang::log::log("Bundle", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No resource scope above entity \"%s\" to load bundle \"%s\" from",
                       entity->name().c_str(), filename().c_str());
        return;
    }
    // Built aside and moved in only when the whole bundle was read: a bundle that fails to load, or whose
    // content does (an unknown component, a missing sheet or font), leaves the entity as it was, to try
    // again at its next attach.
    const lang::Ptr<Entity> built = new Entity(entity->name());
    const resource::Bundle* bundle = nullptr;
    try {
        scope->load(resource::Bundle::assetType(), filename());
        resource::AssetBase* const record =
            scope->get(resource::Bundle::assetType(), lang::Identifier(filename()));
        bundle = record ? static_cast<const resource::Bundle*>(record->object()) : nullptr;
        if (bundle) {
            bundle->instantiate(built.get(), getProps());
        }
    } catch (const std::exception& e) {
        throw lang::Exception(lang::Format("Failed to build bundle \"{0}\": {1}", filename(), e.what()));
    }
    // Built: whatever happens from here on, the content is built at most once.
    m_load = false;
    if (!bundle) {
        return;
    }
    // This component stays the entity's record: the one instantiate adds to an entity without any is not
    // taken over.
    const Component* const added = describesBundle(bundle->json()) ? nullptr : built->findComponent(TYPE);
    entity->setName(built->name());
    moveContent(*built, *entity, added);
}

bool Bundle::refusesNesting(const Entity* entity) const {
    const std::vector<std::string> enclosing = enclosingBundles(entity);
    const auto self = std::find(enclosing.begin(), enclosing.end(), filename());
    if (self != enclosing.end()) {
        lang::log::log("Bundle", __FILE__, "onAttach", __LINE__, lang::log::PRIORITY_ERROR,
                       "Bundle \"%s\" of entity \"%s\" contains itself: %s", filename().c_str(),
                       entity->name().c_str(),
                       chainText(enclosing, static_cast<std::size_t>(self - enclosing.begin()), filename())
                           .c_str());
        return true;
    }
    if (enclosing.size() >= MAX_NESTING) {
        lang::log::log("Bundle", __FILE__, "onAttach", __LINE__, lang::log::PRIORITY_ERROR,
                       "Bundle \"%s\" of entity \"%s\" is nested more than %d deep: %s",
                       filename().c_str(), entity->name().c_str(), MAX_NESTING,
                       chainText(enclosing, enclosing.size() - 1, filename()).c_str());
        return true;
    }
    return false;
}

util::JSON Bundle::getProps() const {
    util::JSON props = data();
    const Entity* const entity = getEntity();
    for (const Entity* parent = entity ? entity->parent() : nullptr; parent; parent = parent->parent()) {
        for (const lang::Ptr<Component>& component : parent->components()) {
            if (component->type() == TYPE) {
                props.patch(static_cast<const Bundle*>(component.get())->data());
            }
        }
        if (parent->isAttached()) {
            break;
        }
    }
    return props;
}

BundleSystem::~BundleSystem() = default;

void BundleSystem::add(Component* component) {
    if (component->type() == Bundle::TYPE) {
        m_pending.push_back(static_cast<Bundle*>(component));
    }
}

void BundleSystem::remove(Component* component) {
    if (component->type() != Bundle::TYPE) {
        return;
    }
    System::remove(component);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        it = it->get() == component ? m_pending.erase(it) : it + 1;
    }
}

int BundleSystem::flushAttachedBundles() {
    if (m_pending.empty()) {
        return 0;
    }
    std::vector<lang::Ptr<Bundle>> announced;
    announced.swap(m_pending);
    for (const lang::Ptr<Bundle>& bundle : announced) {
        System::add(bundle.get());
    }
    for (const lang::Ptr<Bundle>& bundle : announced) {
        if (Entity* const entity = bundle->getEntity()) {
            entity->call(Bundle::BUNDLE_ATTACHED, entity);
        }
    }
    return static_cast<int>(announced.size());
}

} // namespace ecs
