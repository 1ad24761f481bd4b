#pragma once

#include <cstdint>
#include <functional>

namespace pf {

/// The store's in-app product sheet: the narrow seam between pf::Store and a platform that has one. The
/// desktop has none (isAvailable() is false); tests install their own with pf::Store::setBackend.
class ProductSheetBackend {
public:
    virtual ~ProductSheetBackend() = default;

    /// Whether this platform has a product sheet.
    virtual bool isAvailable() = 0;

    /// Loads the product `itemId` into a new sheet. When the load ends, `loaded(result, error)` is called on
    /// the main thread: `result` false when the product was not found, `error` true when the load reported
    /// an error. After a load with `result` true and no error the back end presents the sheet, and `closed()`
    /// follows on the main thread once the user has closed it.
    virtual void show(std::int32_t itemId, std::function<void(bool result, bool error)> loaded,
                      std::function<void()> closed) = 0;
};

} // namespace pf
