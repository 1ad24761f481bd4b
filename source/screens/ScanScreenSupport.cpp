#include "screens/ScanScreenSupport.h"

#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/TagSystem.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <exception>
#include <gr/Context.h>
#include <lang/Log.h>
#include <map>

namespace scansupport {

ecs::Entity* createScreenRoot(const std::string& name) {
    auto* tags = static_cast<ecs::TagSystem*>(ecs::host::getSystem(ecs::TagSystem::TYPE));
    ecs::Entity* sceneRoot = tags->getEntities("SceneRoot").at(0);
    auto* root = new ecs::Entity(name);
    sceneRoot->addChild(root);
    root->addComponent(new ecs::ResourceScope());
    return root;
}

ecs::Entity* instantiateBundle(ecs::ResourceScope& scope, const std::string& path, const std::string& name,
                               const util::JSON& overrides) {
    auto* asset = static_cast<ecs::resource::Asset<ecs::resource::Bundle>*>(
        scope.get(ecs::resource::Bundle::assetType(), lang::Identifier(path)));
    return asset->get()->instantiate(name, overrides);
}

math::Transform viewportCentredTransform(float scalePerPixel, bool byHeight) {
    math::Transform transform;
    const gr::Context* context = ecs::host::getContext();
    if (!context) {
        return transform;
    }
    const gr::Rect& viewport = context->viewport();
    const float width = static_cast<float>(viewport.right - viewport.left);
    const float height = static_cast<float>(viewport.bottom - viewport.top);
    const float scale = (byHeight ? height : width) * scalePerPixel;
    transform.setScale(math::float2(scale, scale));
    transform.setTranslation(math::float2(width / 2, height / 2));
    return transform;
}

void reportGlimmetScanned(const std::string& placement, bool success, const std::string& kartId,
                          const std::string& qrCode) {
    std::map<std::string, std::string> parameters = {
        {"success", success ? "true" : "false"}, {"placement", placement}, {"qr_code", qrCode}};
    if (success) {
        parameters["glimmet_type"] = kartId;
    }
    lang::analytics::log("glimmet_scanned", parameters);
}

std::string qrCodeOfError(const net::HttpResponse& response) {
    try {
        util::JSON body;
        body.parse(response.body);
        if (body.hasString("qrCode")) {
            return body.getString("qrCode");
        }
    } catch (const std::exception&) {
        // An answer that is not JSON names no code.
    }
    return std::string();
}

} // namespace scansupport
