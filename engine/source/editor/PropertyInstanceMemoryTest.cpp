#include <editor/PropertyInstanceMemoryTest.h>

#include <lang/Log.h>

namespace hack {

PropertyInstanceMemoryTest& PropertyInstanceMemoryTest::instance() {
    static PropertyInstanceMemoryTest tracker;
    return tracker;
}

void PropertyInstanceMemoryTest::add(const void* instance, const std::string& path) {
    m_instances[instance] = path;
}

void PropertyInstanceMemoryTest::remove(const void* instance) {
    m_instances.erase(instance);
}

PropertyInstanceMemoryTest::~PropertyInstanceMemoryTest() {
    if (m_instances.empty())
        return;
    lang::log::log("PropertyInstance memory test", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                   "Unrelease allocations detected (%zd)\n", static_cast<std::ptrdiff_t>(m_instances.size()));
    for (const auto& [instance, path] : m_instances) {
        lang::log::log("PropertyInstance memory test", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Unreleased allocation %p", instance);
    }
}

} // namespace hack
