#pragma once

#include <pf/StoreListener.h>
#include <string>

namespace pf {

/// Opens the store's page of an application: as the product sheet inside the program (pf::Store) or as
/// the store's web page, handed to the system by pf::Launcher.
///
/// The web page is "https://<storeHost>/app/id<appId>", `storeHost` being the setting of that name
/// (util::Settings).
///
/// ```
/// pf::AppStoreLauncher::launchAppStore(appId, pf::AppStoreLauncher::STORE_URL, true, nullptr);
/// ```
///
/// Main thread only.
class AppStoreLauncher {
public:
    /// Ways to open the store; every other value is unsupported.
    enum AppStoreVariant : int {
        PRODUCT_SHEET = 2, ///< the in-app product sheet
        STORE_URL = 3,     ///< the store's page, opened by URL
    };

    /// STORE_URL always; PRODUCT_SHEET when pf::Store::isSupported(); any other value false.
    static bool isVariantSupported(AppStoreVariant variant);

    /// Opens the store's page of `appId`. The review flag does not change the page. The listener is used by
    /// the product sheet only.
    /// @return for STORE_URL, whether the system accepted the URL (false, logged, when "storeHost" is not
    ///         set); for PRODUCT_SHEET, true: the sheet reports to `listener` later.
    /// @throws lang::Exception "AppStoreLauncher does not support this storeVariant" for a variant that
    ///         isVariantSupported() refuses.
    static bool launchAppStore(const std::string& appId, AppStoreVariant variant, bool reviewPage,
                               StoreListener* listener);
};

} // namespace pf
