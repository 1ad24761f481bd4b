/*
 * Keeps reference counts for data known by its address and hands out an index for each instance.
 * create adds an instance or a reference to the live one, release drops a reference, and instance
 * reads by index. Entries stay in the vector after their last release, holding null, so an index
 * is never given to other data.
 */
#include <editor/Manager.h>

#include <cstdint>
#include <lang/Log.h>
#include <unordered_map>
#include <vector>

namespace editor::manager {
namespace {

/// Every instance ever registered; reports the unreleased ones when the process ends.
class InstancesContainer {
public:
    InstancesContainer() {
        m_instances.reserve(1024);
        // Occupies index 0, so real instances start at 1 and release can reject 0 and below. It is
        // not entered in m_live.
        m_instances.push_back({1, reinterpret_cast<unsigned long*>(~std::uintptr_t(0)), "zero instance"});
    }

    ~InstancesContainer() {
        for (std::size_t index = 1; index < m_instances.size(); ++index) {
            const Instance& record = m_instances[index];
            if (record.data != nullptr) {
                lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                               "editor::manager unreleased instance[%zd] for data %p, with %d references "
                               "remaining. Owner '%s'.",
                               static_cast<std::ptrdiff_t>(index), static_cast<void*>(record.data),
                               record.references, record.owner.c_str());
            }
        }
    }

    InstancesContainer(const InstancesContainer&) = delete;
    InstancesContainer& operator=(const InstancesContainer&) = delete;

    std::vector<Instance> m_instances;
    /// The index of the live instance of each address, so that registering does not scan every instance
    /// ever made.
    std::unordered_map<const unsigned long*, std::size_t> m_live;
};

// Built on first use and destroyed at process exit, which is when the report of unreleased
// instances is logged.
InstancesContainer& container() {
    static InstancesContainer instances;
    return instances;
}

} // namespace

int create(unsigned long* data, const std::string& owner) {
    InstancesContainer& registry = container();
    std::vector<Instance>& instances = registry.m_instances;
    // Released instances hold null and never match: their index is not reused.
    if (data != nullptr) {
        const auto live = registry.m_live.find(data);
        if (live != registry.m_live.end()) {
            ++instances[live->second].references;
            return static_cast<int>(live->second);
        }
        // The size before the push below is the index the new entry will get: with only the zero
        // instance present, that is 1.
        registry.m_live.emplace(data, instances.size());
    }
    instances.push_back({1, data, owner});
    return static_cast<int>(instances.size() - 1);
}

// Returns true only when the last reference goes. After two create calls for one address, the
// first release returns false and the second true.
bool release(unsigned long* /*data*/, int& index) {
    InstancesContainer& registry = container();
    std::vector<Instance>& instances = registry.m_instances;
    if (index <= 0 || static_cast<std::size_t>(index) >= instances.size())
        return false;
    Instance& record = instances[static_cast<std::size_t>(index)];
    if (--record.references > 0)
        return false;
    // Must come before data is set to null, as the address is the key. A later create for the same
    // address then starts a new instance under a new index.
    registry.m_live.erase(record.data);
    record.data = nullptr;
    return true;
}

// The index is not checked, so it must be one that create returned. The reference points into the
// vector and may dangle once a later create makes it grow.
const Instance& instance(int index) {
    return container().m_instances[static_cast<std::size_t>(index)];
}

std::size_t instanceCount() {
    return container().m_instances.size();
}

} // namespace editor::manager
