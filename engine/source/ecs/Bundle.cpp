#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <lang/Log.h>

namespace ecs {

const lang::event::Event<void(Entity*)> Bundle::BUNDLE_ATTACHED;

Bundle::Bundle(bool load) : m_load(load) {
    registerProperty("name", m_name);
    registerProperty("filename", m_filename);
    registerProperty("data", m_data);
    registerToSystem(BundleSystem::TYPE);
}

void Bundle::onAttach() {
    if (!m_load) {
        return;
    }
    Entity* const entity = getEntity();
    ResourceScope* const scope = ResourceScope::findNearest(entity);
    if (!scope) {
        m_load = false;
        lang::log::log("Bundle", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No resource scope above entity \"%s\" to load bundle \"%s\" from",
                       entity->name().c_str(), filename().c_str());
        return;
    }
    const lang::Identifier file(filename());
    scope->load(resource::Bundle::assetType(), filename());
    resource::AssetBase* const record = scope->get(resource::Bundle::assetType(), file);
    // Loaded: whatever happens from here on, the content is built at most once.
    m_load = false;
    const auto* const bundle = record ? static_cast<const resource::Bundle*>(record->object()) : nullptr;
    if (bundle) {
        bundle->instantiate(entity, getProps());
    }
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
