#pragma once

#include <ecs/animation/Clip.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Manager.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>

namespace ecs::animation {

/// The asset manager of animation clips (asset type ecs::animation::Clip::assetType(), "animation::Clip").
/// It loads nothing, since animations reach a scene through the ecs::Animation component; asked for a clip,
/// it hands out an empty placeholder clip. Main thread only.
class AnimationManager : public resource::Manager {
public:
    using Record = resource::Asset<Clip>;

    AnimationManager();
    ~AnimationManager() override;

    /// Nothing.
    void load(ResourceScope& scope, const lang::Identifier& name) override;
    /// Logs the WARNING "AnimationManager::unload() not implemented." under the tag "resources".
    void unload(ResourceScope& scope, const lang::Identifier& name) override;
    /// Keeps and returns, under `id` (replacing a record of that id), a record of a new empty clip.
    resource::AssetBase* createPlaceholder(const lang::Identifier& id) override;
    /// The record under `id`, or null.
    resource::AssetBase* find(const lang::Identifier& id) override;

private:
    std::map<lang::Identifier, lang::Ptr<Record>> m_records;
};

} // namespace ecs::animation
