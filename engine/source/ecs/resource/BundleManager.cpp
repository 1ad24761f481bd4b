/*
 * Keeps bundles in shared records that can be found by file or by the name a bundle gives itself.
 * An id can also be given a placeholder record; loading a file of that id later fills the same
 * record instead of making a new one. Both maps refer to the same record, so its holders see the
 * new bundle without fetching it again.
 */
#include <ecs/resource/BundleManager.h>
#include <lang/Log.h>

namespace ecs::resource {

BundleManager::BundleManager() = default;
BundleManager::~BundleManager() = default;

bool BundleManager::isPlaceholder(const lang::Identifier& id) const {
    const auto found = m_byFile.find(id);
    // A bundle that was read from a file knows that file, so an empty file() marks a placeholder.
    return found != m_byFile.end() && found->second->get()->file() == lang::Identifier();
}

void BundleManager::load(ResourceScope& scope, const lang::Identifier& file) {
    const auto found = m_byFile.find(file);
    if (found != m_byFile.end() && !isPlaceholder(file)) {
        return;
    }
    // The constructor reads the file. If it throws, both maps are still as they were.
    const lang::Ptr<Bundle> bundle = new Bundle(file, &scope);
    lang::Ptr<Record> record;
    if (found != m_byFile.end()) {
        // The placeholder's record takes the bundle: scopes that fetched it go on counting on it.
        record = found->second;
        record->replace(bundle.get());
    } else {
        record = new Record(bundle.get());
        m_byFile[file] = record;
    }
    if (bundle->name() == lang::Identifier()) {
        // A bundle without a name can be found by its file only.
        return;
    }
    const auto named = m_byName.find(bundle->name());
    if (named == m_byName.end()) {
        m_byName[bundle->name()] = record;
    } else if (named->second != record) {
        // The bundle that came first keeps the name; this one can still be found by its file.
        lang::log::log("BundleManager", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Duplicate bundle name \"%s\" in file \"%s\".\n", bundle->name().text().c_str(),
                       file.text().c_str());
    }
}

void BundleManager::unload(ResourceScope&, const lang::Identifier&) {
    lang::log::log("resources", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "BundleManager::unload() not implemented.");
}

AssetBase* BundleManager::createPlaceholder(const lang::Identifier& id) {
    const lang::Ptr<Bundle> placeholder = new Bundle();
    // The map keeps the record alive; the caller only gets a plain pointer to it.
    lang::Ptr<Record>& record = m_byFile[id];
    record = new Record(placeholder.get());
    return record.get();
}

AssetBase* BundleManager::find(const lang::Identifier& id) {
    const auto byFile = m_byFile.find(id);
    if (byFile != m_byFile.end()) {
        return byFile->second.get();
    }
    const auto byName = m_byName.find(id);
    return byName == m_byName.end() ? nullptr : byName->second.get();
}

} // namespace ecs::resource
