#pragma once

#include <ecs/Entity.h>
#include <math/Transform.h>
#include <net/HttpResponse.h>
#include <string>
#include <util/JSON.h>

namespace ecs {
class ResourceScope;
}

/// Page building shared by the scan and kart information screens.
namespace scansupport {

/// A new entity `name` with its own ecs::ResourceScope, appended to the first entity tagged "SceneRoot".
/// @throws std::out_of_range when no entity carries the tag.
ecs::Entity* createScreenRoot(const std::string& name);

/// A new, unheld instance named `name` of the bundle `path`, fetched from `scope`, with `overrides`.
ecs::Entity* instantiateBundle(ecs::ResourceScope& scope, const std::string& path, const std::string& name,
                               const util::JSON& overrides);

/// A 2D transform to the centre of the render context's viewport, scaled uniformly by `scalePerPixel` times
/// the viewport's height (when `byHeight`) or width. The identity without a render context.
math::Transform viewportCentredTransform(float scalePerPixel, bool byHeight);

/// Sends the analytics event "glimmet_scanned" with "success", "placement" and "qr_code", and on a success
/// "glimmet_type" = `kartId`.
void reportGlimmetScanned(const std::string& placement, bool success, const std::string& kartId,
                          const std::string& qrCode);

/// The string "qrCode" of an identification error's body; empty when the body is no JSON object with one.
std::string qrCodeOfError(const net::HttpResponse& response);

/// The first component of type T on the first entity named `name` in `root`'s subtree, or null.
template <class T>
T* findComponentBelow(ecs::Entity* root, const std::string& name) {
    ecs::Entity* entity = root->findEntityByName(name);
    return entity ? static_cast<T*>(entity->findComponent(T::TYPE)) : nullptr;
}

} // namespace scansupport
