#pragma once

#include <pf/LocationImpl.h>
#include <string>
#include <vector>

namespace pf {

/// Location updates and region monitoring for an owner (pf::LocationImpl), whose listeners hear the
/// reports in list order. Nothing in the program uses it.
///
/// No location service exists on this system: the platform manager is a record of what was asked of it
/// (platformManager()), and a test or a headless run plays the service with the did... operations.
///
/// Main thread only.
class LocationManager {
public:
    /// The platform's accuracies, in metres; best asks for the most precise fix the device can give.
    static constexpr double ACCURACY_BEST = -1.0;
    static constexpr double ACCURACY_HUNDRED_METERS = 100.0;
    static constexpr double ACCURACY_KILOMETER = 1000.0;
    /// The distance filter that reports every change.
    static constexpr double DISTANCE_FILTER_NONE = -1.0;
    /// The platform's error code for a user who denied the location.
    static constexpr int ERROR_DENIED = 1;
    /// The most regions one program may monitor.
    static constexpr int MAX_MONITORED_REGIONS = 20;

    /// A circular region as the platform keeps it.
    struct PlatformRegion {
        std::string identifier;
        double latitude = 0;
        double longitude = 0;
        double radius = 0;
        /// The accuracy it is monitored with.
        double accuracy = 0;
    };

    /// What the platform's location manager was asked to do.
    struct PlatformManager {
        double desiredAccuracy = ACCURACY_HUNDRED_METERS;
        double distanceFilter = DISTANCE_FILTER_NONE;
        bool updating = false;
        bool hasLocation = false;
        GeoCoordinate location;
        std::vector<PlatformRegion> monitoredRegions;
    };

    /// Hundred-metre accuracy, a 100-metre filter, no owner.
    LocationManager();
    /// The given filter (metres), accuracy level (see setAccuracy) and owner (may be null).
    LocationManager(float distanceFilter, int accuracyLevel, LocationImpl* parent);

    /// Whether location services are enabled (see setLocationServicesEnabled).
    static bool isSupported();
    /// Always true.
    static bool isGpsAvailable();
    /// What isSupported answers from now on; true at first.
    static void setLocationServicesEnabled(bool enabled);

    void startUpdating();
    /// Stops updates; the status becomes 0.
    void stopUpdating();
    /// Metres; a value below 1 reports every change.
    void setDistanceFilter(float metres);
    /// 0: a kilometre; 1: a hundred metres; 2: best; any other level: a hundred metres.
    void setAccuracy(int level);
    void setParent(LocationImpl* parent);
    /// 1 after a position arrived, 0 after stopping or a failure.
    int getStatus() const { return m_status; }
    /// The last known position.
    const GeoCoordinate* currentLocation() const { return &m_coordinate; }
    int accuracyLevel() const { return m_accuracyLevel; }
    float distanceFilter() const { return m_distanceFilter; }

    /// Monitors each region with hundred-metre accuracy.
    void startMonitoringForRegions(const std::vector<LocationRegion>& regions);
    void stopMonitoringAllRegions();
    int numOfMonitoredRegions() const;
    static int maxNumOfMonitoredRegions();

    /// The platform region for `region`: circular, its identifier printed as a decimal number.
    static PlatformRegion toCLRegion(const LocationRegion& region);
    /// The record for a platform region; an identifier that is not a decimal number reads as 0, a radius
    /// is cut to whole metres (and to the range of the record).
    static LocationRegion toRegion(const PlatformRegion& region);

    const PlatformManager& platformManager() const { return m_locManager; }

    /// The service reports a new position.
    void didUpdateLocation(const GeoCoordinate& coordinate);
    /// The service reports a failure with the platform's error `code`, described by `description`.
    void didFailWithError(int code, const std::string& description);
    void didEnterRegion(const PlatformRegion& region);
    void didExitRegion(const PlatformRegion& region);
    void monitoringDidFailForRegion(const PlatformRegion& region);

private:
    template <class Report>
    void notify(Report report);

    PlatformManager m_locManager;
    int m_accuracyLevel = 1;
    float m_distanceFilter = 100.0f;
    int m_status = 0;
    GeoCoordinate m_coordinate;
    LocationImpl* m_parent = nullptr;
};

} // namespace pf
