#pragma once

#include <pf/LocationListener.h>
#include <vector>

namespace pf {

/// The owner of a pf::LocationManager: the listeners its reports go to, in list order.
class LocationImpl {
public:
    std::vector<LocationListener*> listeners;
};

} // namespace pf
