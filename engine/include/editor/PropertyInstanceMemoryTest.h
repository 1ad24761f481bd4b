#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace hack {

/// Watches the property instances that editor tables build for component properties, and reports at exit
/// those that were never destroyed: one ERROR under the tag "PropertyInstance memory test",
/// "Unrelease allocations detected (<count>)\n", then "Unreleased allocation <address>" for each, in
/// ascending address order. Nothing is written when every instance went.
///
/// Main thread only.
class PropertyInstanceMemoryTest {
public:
    /// The process-wide tracker, made on first use and reporting when the process ends.
    static PropertyInstanceMemoryTest& instance();

    /// Records a live property instance and the path of its table. False, keeping the entry there is, when
    /// the address is recorded already.
    bool add(const void* instance, const std::string& path);
    /// Forgets a destroyed property instance. False when it was not recorded.
    bool remove(const void* instance);
    /// The number of live property instances.
    std::size_t size() const { return m_instances.size(); }

    PropertyInstanceMemoryTest(const PropertyInstanceMemoryTest&) = delete;
    PropertyInstanceMemoryTest& operator=(const PropertyInstanceMemoryTest&) = delete;

private:
    PropertyInstanceMemoryTest() = default;
    ~PropertyInstanceMemoryTest();

    std::map<const void*, std::string> m_instances;
};

} // namespace hack
