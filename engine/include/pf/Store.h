#pragma once

#include <memory>
#include <pf/ProductSheetBackend.h>
#include <pf/StoreListener.h>
#include <string>

namespace pf {

/// The store's product sheet: the page of an application shown inside the program.
///
/// One listener at a time: each showProductInStore replaces the listener of the one before, which hears
/// nothing more. The desktop has no product sheet, so there a listener hears onStoreFailedToConnect at once;
/// pf::AppStoreLauncher opens the store's web page instead. Main thread only.
class Store {
public:
    /// Whether this system has the product sheet.
    static bool isSupported();

    /// Shows the product sheet of the application named by `storeUrlOrId`: a store id ("12345"), or the
    /// address of its store page "http://<storeHost>/.../id12345?..." (setting "storeHost"). Its leading
    /// digits are the item id, 0 when there are none; an id above 2147483647 is refused as not found
    /// (WARNING, tag "Store") rather than cut to 32 bits. `listener` may be null.
    static void showProductInStore(const std::string& storeUrlOrId, StoreListener* listener);

    /// Shows every later product sheet through `backend`; null restores the desktop's (none).
    static void setBackend(std::shared_ptr<ProductSheetBackend> backend);
};

} // namespace pf
