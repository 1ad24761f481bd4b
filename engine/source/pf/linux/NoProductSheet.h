#pragma once

#include <pf/ProductSheetBackend.h>

namespace pf::detail {

/// The desktop's product sheet: there is none.
class NoProductSheet : public ProductSheetBackend {
public:
    bool isAvailable() override { return false; }

    /// Never called: pf::Store asks isAvailable() first.
    void show(std::int32_t, std::function<void(bool, bool)>, std::function<void()>) override {}
};

} // namespace pf::detail
