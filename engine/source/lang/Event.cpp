#include <atomic>
#include <lang/Event.h>
#include <map>

namespace lang::event {

namespace {

// Constant-initialised, so events built by any static initialiser draw from it safely. Atomic so that
// an object with a member event may also be built off the main thread.
std::atomic<std::int32_t> s_nextId{1};

std::map<int, Filter>& filters() {
    static std::map<int, Filter> set;
    return set;
}

} // namespace

const Event<void(const std::function<void()>&)> RUN;

std::int32_t detail::getNextID() {
    return s_nextId.fetch_add(1, std::memory_order_relaxed);
}

void detail::destructLink(Link* link) {
    link->m_status = Link::RECORD_GONE;
}

Link::Link(Function function) : m_function(std::make_unique<Function>(std::move(function))) {}

// A link whose record is gone (RECORD_GONE) is left alone by its function, which never reaches for the
// storage again. A link without a function has nothing to end.
Link::~Link() {
    if (m_function && *m_function) {
        (*m_function)(*this, DISCONNECTED);
    }
}

Link::Status Link::connect() {
    m_status = change(CONNECTED);
    return m_status;
}

Link::Status Link::change(Status requested) {
    if (!m_function) {
        throw std::bad_function_call();
    }
    return (*m_function)(*this, requested);
}

bool detail::s_filtering = false;

void setFilter(int key, Filter predicate) {
    filters()[key] = std::move(predicate);
    detail::s_filtering = true;
}

void removeFilter(int key) {
    filters().erase(key);
    detail::s_filtering = !filters().empty();
}

bool detail::askFilters(const void* source, std::int32_t id, const char* typeName) {
    const auto& set = filters();
    const auto sourceNumber = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
    for (const auto& entry : set) {
        if (entry.second(sourceNumber, id, typeName)) {
            return true;
        }
    }
    return false;
}

} // namespace lang::event
