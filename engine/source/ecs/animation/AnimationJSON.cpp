/*
 * Forwards loading and saving to the one AnimationResource and manages its sprite resolver. A
 * LoaderScope installs the resolver for its own lifetime. Its end clears the resolver and does not
 * restore an earlier one, so one scope should end before the next begins.
 */
#include <ecs/ResourceScope.h>
#include <ecs/animation/AnimationJSON.h>
#include <ecs/animation/AnimationResource.h>
#include <ecs/animation/LoaderScope.h>

namespace ecs::animation {
namespace {

bool& resolverSet() {
    static bool set = false;
    return set;
}

} // namespace

bool loadAnimationJSON(Interface* interface, const util::JSON& document) {
    return mockup::AnimationResource::instance().loadAnimationJSON(interface, document);
}

void saveAnimationJSON(util::JSON& document, const Interface* interface) {
    mockup::AnimationResource::instance().saveAnimationJSON(document, interface);
}

void setResourceScopeForLoader(ResourceScope* scope) {
    // A null scope installs an empty resolver: sprite names then give no sprite, yet
    // isResourcesAvailable() reports true.
    mockup::AnimationResource::SpriteResolver resolver;
    if (scope)
        resolver = {scope, &ResourceScope::getSprite};
    mockup::AnimationResource::instance().setSpriteResolver(resolver);
    resolverSet() = true;
}

void clearResourceScopeForLoader() {
    mockup::AnimationResource::instance().setSpriteResolver({});
    resolverSet() = false;
}

bool isResourcesAvailable() {
    return resolverSet();
}

LoaderScope::LoaderScope(ResourceScope* scope) {
    setResourceScopeForLoader(scope);
}

LoaderScope::~LoaderScope() {
    clearResourceScopeForLoader();
}

} // namespace ecs::animation
