#include <atomic>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Identifier.h>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace lang {
namespace {

/// Every text interned in the life of the process, at the index of its handle.
///
/// Interning is serialised by a mutex and finds texts through a hash index.
/// Readers need no lock: a slot is written once, before the count that
/// publishes it, and never moves or changes afterwards.
class StringTable {
public:
    StringTable() : m_strings(new std::string[Identifier::CAPACITY]) {}

    uint32_t count() const noexcept { return m_count.load(std::memory_order_acquire); }

    const std::string& at(uint32_t handle) const noexcept { return m_strings[handle]; }

    uint32_t solve(std::string_view text) {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (auto found = m_handles.find(text); found != m_handles.end())
            return found->second;

        const uint32_t handle = m_count.load(std::memory_order_relaxed);
        if (handle == Identifier::CAPACITY)
            throw Exception(
                Format("Identifier table is full: all {0} entries are taken, \"{1}\" cannot be added",
                       Identifier::CAPACITY, std::string(text)));
        m_strings[handle] = text;
        m_handles.emplace(m_strings[handle], handle); // the key views the stored text
        m_count.store(handle + 1, std::memory_order_release);
        return handle;
    }

private:
    std::unique_ptr<std::string[]> m_strings;
    std::atomic<uint32_t> m_count{0};
    std::unordered_map<std::string_view, uint32_t> m_handles;
    std::mutex m_mutex;
};

StringTable& getStringTable() {
    static StringTable table;
    return table;
}

} // namespace

uint32_t Identifier::solveHandle(std::string_view text) {
    return getStringTable().solve(text);
}

const std::string& Identifier::getString(uint32_t handle) {
    static const std::string empty("<>");
    const StringTable& table = getStringTable();
    return handle < table.count() ? table.at(handle) : empty;
}

uint32_t Identifier::validateHandle(uint32_t handle) {
    return handle < getStringTable().count() ? handle : EMPTY_HANDLE;
}

} // namespace lang
