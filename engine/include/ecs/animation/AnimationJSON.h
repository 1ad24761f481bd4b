#pragma once

namespace util {
class JSON;
}
namespace ecs {
class ResourceScope;
}

namespace ecs::animation {

class Interface;

/// Reads an animation document into `interface` (may be null: the document is only checked), through
/// ecs::mockup::AnimationResource. Never throws. @return false, with nothing added, for a document that does
/// not have the form.
bool loadAnimationJSON(Interface* interface, const util::JSON& document);

/// Writes `interface` into `document`.
void saveAnimationJSON(util::JSON& document, const Interface* interface);

/// From now on sprite names of documents resolve through `scope` (null: to no sprite), until
/// clearResourceScopeForLoader. Process-wide; prefer ecs::animation::LoaderScope, which clears it again.
void setResourceScopeForLoader(ResourceScope* scope);

/// Sprite names resolve to no sprite from now on.
void clearResourceScopeForLoader();

/// True from a setResourceScopeForLoader until the next clearResourceScopeForLoader.
bool isResourcesAvailable();

} // namespace ecs::animation
