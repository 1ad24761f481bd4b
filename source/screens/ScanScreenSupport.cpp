/*
 * Helpers for the scan flow that keep no state of their own. One part fits a design to the
 * viewport. The others cover an identification from end to end: subscribing a screen's two
 * callbacks to its outcome events, digging the code out of a refused answer, and sending the
 * outcome to analytics. A screen typically passes what qrCodeOfError returns on to
 * reportGlimmetScanned.
 */
#include "screens/ScanScreenSupport.h"

#include "Components/Qr.h"
#include "core/StateDocumentCheck.h"

#include <ecs/Host.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <map>
#include <util/JSON.h>
#include <util/JSONSchema.h>

namespace scansupport {

math::Transform viewportCentredTransform(float scalePerPixel, bool byHeight) {
    math::Transform transform;
    const gr::Context* context = ecs::host::getContext();
    if (!context) {
        return transform;
    }
    const gr::Rect& viewport = context->viewport();
    const float width = static_cast<float>(viewport.right - viewport.left);
    const float height = static_cast<float>(viewport.bottom - viewport.top);
    // An 800 by 600 viewport with scalePerPixel 0.01 gives scale 8 by width or 6 by height, and
    // the centre (400, 300) either way.
    const float scale = (byHeight ? height : width) * scalePerPixel;
    transform.setScale(math::float2(scale, scale));
    transform.setTranslation(math::float2(width / 2, height / 2));
    return transform;
}

void listenToIdentification(
    std::vector<lang::Ptr<lang::event::Link>>& links,
    std::function<void(const std::string& kartId, const std::string& qrCode)> identified,
    std::function<void(const net::HttpResponse& response)> failed) {
    links.push_back(lang::event::listen(dmma::Qr::KART_IDENTIFIED, std::move(identified)));
    links.push_back(lang::event::listen(dmma::Qr::KART_IDENTIFICATION_ERROR, std::move(failed)));
}

void reportGlimmetScanned(const std::string& placement, bool success, const std::string& kartId,
                          const std::string& qrCode) {
    std::map<std::string, std::string> parameters = {
        {"success", success ? "true" : "false"}, {"placement", placement}, {"qr_code", qrCode}};
    // A failure leaves the key out altogether instead of sending it empty, so kartId is ignored
    // then.
    if (success) {
        parameters["glimmet_type"] = kartId;
    }
    lang::analytics::log("glimmet_scanned", parameters);
}

std::string qrCodeOfError(const net::HttpResponse& response) {
    try {
        const util::JSON body = util::parseDocument(response.body, kartRefusedSchema());
        // A body that parses but has no such string falls through to the same empty result as a
        // parse failure, so callers cannot tell the two apart.
        if (body.hasString("qrCode")) {
            return body.getString("qrCode");
        }
    } catch (const util::JSON::JSONException&) {
        // An answer that is not JSON, or not the one of a refusal, names no code.
    }
    return std::string();
}

} // namespace scansupport
