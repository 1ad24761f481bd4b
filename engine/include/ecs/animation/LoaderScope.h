#pragma once

namespace ecs {
class ResourceScope;
}

namespace ecs::animation {

/// Makes a resource scope the resolver of sprite names for the animation documents read while it lives, and
/// clears the resolver when it goes, also when the reading throws:
///
/// ```
/// {
///     ecs::animation::LoaderScope sprites(scope);
///     ecs::animation::loadAnimationJSON(&interface, document);
/// }
/// ```
class LoaderScope {
public:
    explicit LoaderScope(ResourceScope* scope);
    ~LoaderScope();

    LoaderScope(const LoaderScope&) = delete;
    LoaderScope& operator=(const LoaderScope&) = delete;
};

} // namespace ecs::animation
