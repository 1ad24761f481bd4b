/*
 * Holds the state of location updates and region monitoring and passes reports on to the parent's
 * listeners. Settings are kept as the caller gave them and also translated into the values stored
 * in m_locManager. Reports arrive through the did... methods, which update the state or convert a
 * region first and then call each listener through notify. The switch for location services is
 * shared by all managers, and the rest belongs to one object.
 */
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <lang/Log.h>
#include <limits>
#include <pf/LocationManager.h>

namespace pf {

namespace {

std::atomic<bool> s_servicesEnabled{true};

// Converts by cutting off the fraction, so 99.9 gives 99, and pins values beyond the range: 3e9
// gives 2147483647. NaN is handled first because it fails both range tests and the final cast
// would be undefined for it.
std::int32_t clampToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

// The defaults are a filter of 100 metres, the hundred-metre accuracy level and no parent, so
// reports reach nobody until setParent is called.
LocationManager::LocationManager() : LocationManager(100.0f, 1, nullptr) {}

LocationManager::LocationManager(float distanceFilter, int accuracyLevel, LocationImpl* parent)
    : m_parent(parent) {
    // Going through the setters fills in the translated values in m_locManager as well as the
    // members.
    setDistanceFilter(distanceFilter);
    setAccuracy(accuracyLevel);
    // A position that is already known becomes the starting coordinate, without a report to
    // listeners.
    if (m_locManager.hasLocation) {
        m_coordinate = m_locManager.location;
    }
}

bool LocationManager::isSupported() {
    return s_servicesEnabled.load();
}

bool LocationManager::isGpsAvailable() {
    return true;
}

void LocationManager::setLocationServicesEnabled(bool enabled) {
    s_servicesEnabled.store(enabled);
}

// The status does not change here; it becomes 1 with the first reported position.
void LocationManager::startUpdating() {
    m_locManager.updating = true;
}

// The last coordinate and the monitored regions are kept.
void LocationManager::stopUpdating() {
    m_locManager.updating = false;
    m_status = 0;
}

// Below one metre filtering is switched off: 0.5 gives DISTANCE_FILTER_NONE, while 1.0 stays 1.0.
// The member keeps the value as asked for.
void LocationManager::setDistanceFilter(float metres) {
    m_distanceFilter = metres;
    m_locManager.distanceFilter = metres < 1.0f ? DISTANCE_FILTER_NONE : static_cast<double>(metres);
}

void LocationManager::setAccuracy(int level) {
    m_accuracyLevel = level;
    switch (level) {
    case 0:
        m_locManager.desiredAccuracy = ACCURACY_KILOMETER;
        break;
    case 2:
        m_locManager.desiredAccuracy = ACCURACY_BEST;
        break;
    // Level 1 lands here, and so does any unknown level, though m_accuracyLevel still keeps the
    // number given.
    default:
        m_locManager.desiredAccuracy = ACCURACY_HUNDRED_METERS;
        break;
    }
}

void LocationManager::setParent(LocationImpl* parent) {
    m_parent = parent;
}

// Adds to the regions already monitored instead of starting afresh. If one call names an
// identifier twice, the later entry wins.
void LocationManager::startMonitoringForRegions(const std::vector<LocationRegion>& regions) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                   "startMonitoringForRegions: number of regions to monitor: %i",
                   static_cast<int>(regions.size()));
    for (const LocationRegion& region : regions) {
        PlatformRegion platformRegion = toCLRegion(region);
        // toCLRegion leaves the accuracy unset, so it is filled in before the region is stored.
        platformRegion.accuracy = ACCURACY_HUNDRED_METERS;
        // Monitoring a region again replaces the earlier one with the same identifier.
        auto& monitored = m_locManager.monitoredRegions;
        bool replaced = false;
        for (PlatformRegion& existing : monitored) {
            if (existing.identifier == platformRegion.identifier) {
                // The region is overwritten in place, so the count and the order of the list do
                // not change.
                existing = platformRegion;
                replaced = true;
            }
        }
        if (!replaced) {
            monitored.push_back(platformRegion);
        }
    }
}

void LocationManager::stopMonitoringAllRegions() {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "stopMonitoringAllRegions");
    m_locManager.monitoredRegions.clear();
}

int LocationManager::numOfMonitoredRegions() const {
    return static_cast<int>(m_locManager.monitoredRegions.size());
}

int LocationManager::maxNumOfMonitoredRegions() {
    return MAX_MONITORED_REGIONS;
}

// The number becomes decimal text, and that text is the key by which regions are matched. A 32-bit
// value needs at most 11 characters and the terminator, which fits the buffer.
LocationManager::PlatformRegion LocationManager::toCLRegion(const LocationRegion& region) {
    PlatformRegion platformRegion;
    char identifier[16];
    std::snprintf(identifier, sizeof identifier, "%ld", static_cast<long>(region.identifier));
    platformRegion.identifier = identifier;
    platformRegion.latitude = region.latitude;
    platformRegion.longitude = region.longitude;
    platformRegion.radius = region.radius;
    return platformRegion;
}

// The reverse of toCLRegion: "42" becomes 42 again. Text that does not start with a number gives
// 0, and an identifier or radius too large for 32 bits is pinned to the limit.
LocationRegion LocationManager::toRegion(const PlatformRegion& region) {
    LocationRegion record;
    const long long identifier = std::strtoll(region.identifier.c_str(), nullptr, 10);
    record.identifier = clampToInt32(static_cast<double>(identifier));
    record.latitude = region.latitude;
    record.longitude = region.longitude;
    record.radius = clampToInt32(region.radius);
    return record;
}

// Calls the report once for each non-null listener, in list order, before returning; the lambdas
// may therefore capture the callers' locals by reference. Without a parent nothing happens.
template <class Report>
void LocationManager::notify(Report report) {
    if (!m_parent) {
        return;
    }
    // A listener may leave the list while it hears the report.
    const std::vector<LocationListener*> listeners = m_parent->listeners;
    for (LocationListener* listener : listeners) {
        if (listener) {
            report(*listener);
        }
    }
}

// The state is stored before the listeners are called, so one that asks the manager during the
// report finds the new position.
void LocationManager::didUpdateLocation(const GeoCoordinate& coordinate) {
    m_locManager.hasLocation = true;
    m_locManager.location = coordinate;
    m_coordinate = coordinate;
    m_status = 1;
    notify([&](LocationListener& listener) { listener.onLocationChanged(coordinate); });
}

void LocationManager::didFailWithError(int code, const std::string& description) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Error: %s",
                   description.c_str());
    m_status = 0;
    // Only a denial stops the updates and reaches the listeners, in that order, so they find
    // updating already off. Other errors reset the status, and updating goes on.
    if (code == ERROR_DENIED) {
        stopUpdating();
        notify([](LocationListener& listener) { listener.onLocationDenied(); });
    }
}

void LocationManager::didEnterRegion(const PlatformRegion& region) {
    // Converted once, so the listeners all receive the same record.
    const LocationRegion record = toRegion(region);
    notify([&](LocationListener& listener) { listener.onRegionEntered(record); });
}

void LocationManager::didExitRegion(const PlatformRegion& region) {
    const LocationRegion record = toRegion(region);
    notify([&](LocationListener& listener) { listener.onRegionExited(record); });
}

// The failure is only logged: the region stays in the monitored list and the listeners are not
// told.
void LocationManager::monitoringDidFailForRegion(const PlatformRegion& region) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                   "monitoringDidFailForRegion: %s", region.identifier.c_str());
}

} // namespace pf
