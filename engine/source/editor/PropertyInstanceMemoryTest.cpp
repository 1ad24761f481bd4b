/*
 * Keeps a record of living property instances by address, so that duplicates, unknown frees and
 * leftovers can be reported.
 */
#include <editor/PropertyInstanceMemoryTest.h>

#include <lang/Log.h>

namespace hack {

// Built on first use and destroyed at program exit, which is when the destructor reports what is
// left.
PropertyInstanceMemoryTest& PropertyInstanceMemoryTest::instance() {
    static PropertyInstanceMemoryTest tracker;
    return tracker;
}

// For an address already present, emplace changes nothing: the first path stays and the result is
// false.
bool PropertyInstanceMemoryTest::add(const void* instance, const std::string& path) {
    return m_instances.emplace(instance, path).second;
}

bool PropertyInstanceMemoryTest::remove(const void* instance) {
    return m_instances.erase(instance) != 0;
}

PropertyInstanceMemoryTest::~PropertyInstanceMemoryTest() {
    if (m_instances.empty())
        return;
    lang::log::log("PropertyInstance memory test", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                   "Unrelease allocations detected (%zd)\n", static_cast<std::ptrdiff_t>(m_instances.size()));
    for (const auto& [instance, path] : m_instances) {
        lang::log::log("PropertyInstance memory test", __FILE__, __func__, __LINE__,
                       lang::log::PRIORITY_ERROR, "Unreleased allocation %p", instance);
    }
}

} // namespace hack
