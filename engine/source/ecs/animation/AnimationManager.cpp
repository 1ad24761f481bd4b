/*
 * Keeps animation records by identifier; load() does nothing and unload() only logs a warning, so
 * the records come from createPlaceholder().
 */
#include <ecs/animation/AnimationManager.h>
#include <lang/Log.h>

namespace ecs::animation {

AnimationManager::AnimationManager() = default;
AnimationManager::~AnimationManager() = default;

void AnimationManager::load(ResourceScope&, const lang::Identifier&) {}

void AnimationManager::unload(ResourceScope&, const lang::Identifier&) {
    lang::log::log("resources", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "AnimationManager::unload() not implemented.");
}

resource::AssetBase* AnimationManager::createPlaceholder(const lang::Identifier& id) {
    lang::Ptr<Record>& record = m_records[id];
    // Replaces a record already kept under this id. The map holds the reference, and the caller
    // gets a plain pointer.
    record = new Record(new Clip);
    return record.get();
}

resource::AssetBase* AnimationManager::find(const lang::Identifier& id) {
    const auto found = m_records.find(id);
    return found == m_records.end() ? nullptr : found->second.get();
}

} // namespace ecs::animation
