#pragma once

#include <ecs/Entity.h>
#include <lang/Log.h>
#include <string>

/// The first component of the kind `T` (which names its `TYPE`) on the entity `name` of a page, found from
/// `root` down; null, after an ERROR under `tag` naming what is missing, when the page lacks either. The
/// screens bind their pages through it, so that a layout that lacks a part shows without it.
///
/// ```
/// if (auto* button = pagePart<ecs::Clickable>(m_screenRoot, "btnNext", "LevelState")) {
///     button->onClick = [this](ecs::Entity*) { close(); };
/// }
/// ```
template <class T>
T* pagePart(ecs::Entity* root, const std::string& name, const char* tag) {
    ecs::Entity* entity = root ? root->findEntityByName(name) : nullptr;
    T* part = entity ? static_cast<T*>(entity->findComponent(T::TYPE)) : nullptr;
    if (!part) {
        lang::log::log(tag, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "The page has no %s with %s",
                       name.c_str(), T::TYPE.name());
    }
    return part;
}
