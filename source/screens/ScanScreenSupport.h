#pragma once

#include <functional>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <net/HttpResponse.h>
#include <string>
#include <vector>

/// What the scan and kart information screens share beyond the screens' common support.
namespace scansupport {

/// A 2D transform to the centre of the render context's viewport, scaled uniformly by `scalePerPixel` times
/// the viewport's height (when `byHeight`) or width. The identity without a render context.
math::Transform viewportCentredTransform(float scalePerPixel, bool byHeight);

/// Subscribes `identified` to dmma::Qr::KART_IDENTIFIED (kart id, code), then `failed` to
/// dmma::Qr::KART_IDENTIFICATION_ERROR, appending the two links to `links`.
void listenToIdentification(
    std::vector<lang::Ptr<lang::event::Link>>& links,
    std::function<void(const std::string& kartId, const std::string& qrCode)> identified,
    std::function<void(const net::HttpResponse& response)> failed);

/// Sends the analytics event "glimmet_scanned" with "success", "placement" and "qr_code", and on a success
/// "glimmet_type" = `kartId`.
void reportGlimmetScanned(const std::string& placement, bool success, const std::string& kartId,
                          const std::string& qrCode);

/// The string "qrCode" of an identification error's body; empty when the body is no JSON object with one.
std::string qrCodeOfError(const net::HttpResponse& response);

} // namespace scansupport
