#pragma once

#include <pf/AlertBackend.h>

namespace pf::detail {

/// The desktop alert back end: SDL's modal message box, buttons left to right. SDL needs no initialisation
/// for it; the first alert loads the library. When no message box can be shown (no display, or SDL cannot be
/// loaded), the failure is logged and no button is reported.
class SdlAlertBackend : public AlertBackend {
public:
    int run(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons) override;
};

} // namespace pf::detail
