#pragma once

#include <cstdint>

namespace pf {

/// A position on the earth, in degrees.
struct GeoCoordinate {
    double latitude = 0;
    double longitude = 0;
};

/// A monitored circular region as its listeners see it.
struct LocationRegion {
    std::int32_t identifier = 0;
    double latitude = 0;
    double longitude = 0;
    /// The radius in whole metres.
    std::int32_t radius = 0;
};

/// Hears the location and region reports of a pf::LocationManager's owner, on the main thread.
class LocationListener {
public:
    virtual ~LocationListener() = default;
    /// The user denied the program the location.
    virtual void onLocationDenied() = 0;
    /// A new position arrived.
    virtual void onLocationChanged(const GeoCoordinate& coordinate) = 0;
    /// The device entered `region`.
    virtual void onRegionEntered(const LocationRegion& region) = 0;
    /// The device left `region`.
    virtual void onRegionExited(const LocationRegion& region) = 0;
};

} // namespace pf
